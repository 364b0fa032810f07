#include "support/win32/captured_run.h"

#include <windows.h>

#include <thread>

#include "platform/win32/spawn.h"
#include "platform/win32/unique_handle.h"

namespace orvane::test {
namespace {

using platform::win32::UniqueHandle;

// Reads until ReadFile fails, which is how an anonymous pipe reports that its last writer has
// closed.
std::string read_all(HANDLE stream) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(stream, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

}  // namespace

CapturedRun run_capturing_errors(const std::filesystem::path& program, std::chrono::milliseconds deadline) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) return {};
  const UniqueHandle errors_read(read);
  UniqueHandle errors_write(write);
  const UniqueHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
  const platform::win32::SpawnRequest request{.executable = program,
                                              .program = program,
                                              .arguments = {},
                                              .working_directory = {},
                                              .standard_handles = {nul.get(), nul.get(), errors_write.get()}};
  auto launched = platform::win32::spawn(request);
  if (!launched) launched = platform::win32::spawn(request);
  if (!launched) {
    CapturedRun failed;
    failed.start_failure = launched.error().describe();
    return failed;
  }
  const UniqueHandle& child = launched->process;
  errors_write.reset();  // only the child holds the writing end now
  std::string captured;
  std::thread reader([&] { captured = read_all(errors_read.get()); });
  CapturedRun run;
  if (::WaitForSingleObject(child.get(), static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeProcess(child.get(), &code)) run.exit_code = code;
  } else {
    ::TerminateProcess(child.get(), 1);
  }
  reader.join();
  run.standard_error = std::move(captured);
  return run;
}

}  // namespace orvane::test
