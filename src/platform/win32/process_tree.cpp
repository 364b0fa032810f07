#include <windows.h>

#include <string>

#include "platform/process.h"
#include "platform/win32/unique_handle.h"

namespace orvane::platform {
namespace {

// taskkill returns once it has asked for the ends; the root may take a
// moment more to let go of its files and sockets.
constexpr DWORD GONE_LIMIT_MS = 5000;

}  // namespace

void kill_process_tree(std::uint32_t pid) {
  // "/T" on ourselves would end the Shell too; pid 0 is the idle process.
  if (pid == 0 || pid == ::GetCurrentProcessId()) return;
  // Opened before the kill, so that the wait below cannot mistake a new
  // process that reused the id for the one we killed.
  const win32::UniqueHandle root(::OpenProcess(SYNCHRONIZE, FALSE, pid));
  (void)run_and_capture("taskkill", {"/PID", std::to_string(pid), "/T", "/F"});
  if (root.valid()) ::WaitForSingleObject(root.get(), GONE_LIMIT_MS);
}

}  // namespace orvane::platform
