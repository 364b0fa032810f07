#include "platform/process_identity.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <string>

#include "platform/win32/text.h"
#include "platform/win32/unique_handle.h"
#include "platform/windows_command_line.h"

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

// Copies `size` bytes at `address` in `process` to `buffer`; false unless all were read.
bool read_memory(HANDLE process, const void* address, void* buffer, std::size_t size) {
  SIZE_T read = 0;
  return ::ReadProcessMemory(process, address, buffer, size, &read) && read == size;
}

// The command line the process was started with. The system keeps it in the
// process's own memory, where its environment block (PEB) leads to it along
// documented fields; reading there needs a right that our own user's
// processes grant, but elevated ones do not.
std::optional<std::wstring> command_line(DWORD pid) {
  const win32::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  PROCESS_BASIC_INFORMATION basic{};
  if (!process.valid() ||
      ::NtQueryInformationProcess(process.get(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
    return std::nullopt;
  const auto* peb = reinterpret_cast<const std::byte*>(basic.PebBaseAddress);
  const std::byte* parameters = nullptr;
  UNICODE_STRING line{};
  if (!read_memory(process.get(), peb + offsetof(PEB, ProcessParameters), &parameters, sizeof parameters) ||
      !read_memory(process.get(), parameters + offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine), &line, sizeof line))
    return std::nullopt;
  std::wstring text(line.Length / sizeof(wchar_t), L'\0');
  if (!read_memory(process.get(), line.Buffer, text.data(), text.size() * sizeof(wchar_t))) return std::nullopt;
  return text;
}

// The arguments after the program's name, split as the program's C runtime splits them.
std::vector<std::string> arguments_of(DWORD pid) {
  const auto line = command_line(pid);
  if (!line) return {};
  auto strings = split_windows_command_line(win32::narrow(*line));
  if (!strings.empty()) strings.erase(strings.begin());
  return strings;
}

}  // namespace

// The limited query right is granted for most processes of our own user. The
// working directory stays unknown: it lives only in the other process's own
// memory, in fields that the system does not document.
std::optional<ProcessIdentity> process_identity(std::uint32_t pid) {
  const win32::UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // An ended process stays known while anyone holds a handle to it; while we
  // hold ours, the pid cannot pass to another process either.
  if (!process.valid() || ::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) return std::nullopt;
  auto executable = image_path(process.get());
  if (!executable) return std::nullopt;
  return ProcessIdentity{std::move(*executable), std::nullopt, arguments_of(pid)};
}

}  // namespace orvane::platform
