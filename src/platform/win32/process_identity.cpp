#include "platform/process_identity.h"

#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"

namespace orvane::platform {
namespace {

constexpr DWORD FIRST_BUFFER_SIZE = 260;  // MAX_PATH: enough for nearly every path
constexpr DWORD LONGEST_PATH = 32768;     // UTF-16 units, the system's own limit

// The full path of the program file, in the system's usual form ("C:\...").
std::optional<std::filesystem::path> image_path(HANDLE process) {
  for (DWORD size = FIRST_BUFFER_SIZE; size <= LONGEST_PATH; size *= 2) {
    std::wstring buffer(size, L'\0');
    DWORD length = size;
    if (::QueryFullProcessImageNameW(process, 0, buffer.data(), &length)) {
      buffer.resize(length);
      return std::filesystem::path(std::move(buffer));
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The limited query right is granted for most processes of our own user. The
// working directory stays unknown: it lives only in the other process's own
// memory, readable with the right to read that memory and through structures
// that the system does not document.
std::optional<ProcessIdentity> process_identity(std::uint32_t pid) {
  const win32::UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // An ended process stays known while anyone holds a handle to it.
  if (!process.valid() || ::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) return std::nullopt;
  auto executable = image_path(process.get());
  if (!executable) return std::nullopt;
  return ProcessIdentity{std::move(*executable), std::nullopt};
}

}  // namespace orvane::platform
