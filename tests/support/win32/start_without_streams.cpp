#include "support/win32/start_without_streams.h"

#include <windows.h>

#include "platform/environment.h"
#include "platform/win32/system_error.h"
#include "platform/win32/text.h"
#include "platform/windows_command_line.h"

namespace orvane::test {

platform::Result<platform::win32::UniqueHandle> start_without_streams(const std::filesystem::path& program,
                                                                      const std::vector<std::string>& arguments) {
  auto line = platform::win32::widen(platform::windows_command_line(platform::path_text(program), arguments));
  if (!line) return platform::win32::system_error("start " + platform::path_text(program), ERROR_INVALID_PARAMETER);
  // Null handles given as the standard ones: the program's GetStdHandle answers NULL, as it does for a
  // program started from Explorer.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), line->data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &started)) {
    const DWORD code = ::GetLastError();
    return platform::win32::system_error("start " + platform::path_text(program), code);
  }
  ::CloseHandle(started.hThread);
  return platform::win32::UniqueHandle(started.hProcess);
}

std::optional<unsigned long> exit_code_within(const platform::win32::UniqueHandle& process,
                                              std::chrono::milliseconds deadline) {
  if (::WaitForSingleObject(process.get(), static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.get(), &code)) return std::nullopt;
  return code;
}

}  // namespace orvane::test
