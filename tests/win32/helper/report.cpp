/*
 * Describes the running process in labelled lines and writes them to a file in one atomic step.
 * The arguments appear twice, as the caller received them and as the system splits the raw command
 * line, so that a test can compare both.
 */
#include <windows.h>
#include <shellapi.h>

#include "helper/helper.h"
#include "platform/environment.h"
#include "platform/win32/environment_variable.h"
#include "platform/win32/text.h"
#include "support/child_report.h"

namespace orvane::helper {
namespace {

using platform::win32::narrow;

// How the Windows C runtimes split a command line; independent of the
// runtime this program was linked with.
std::vector<std::wstring> parsed_command_line() {
  int count = 0;
  wchar_t** parsed = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (parsed == nullptr) return {};
  // The strings are copied first because LocalFree releases the single block that holds them all.
  std::vector<std::wstring> arguments(parsed, parsed + count);
  ::LocalFree(parsed);
  return arguments;
}

}  // namespace

int report(const std::wstring& file, const std::vector<std::wstring>& runtime_arguments) {
  std::string content = test::report_line("cwd", platform::path_text(platform::current_directory().value_or("")));
  content += test::report_line("exe", platform::path_text(platform::executable_path().value_or("")));
  for (const auto& argument : runtime_arguments) content += test::report_line("argv", narrow(argument));
  for (const auto& argument : parsed_command_line()) content += test::report_line("parsed", narrow(argument));
  // Without a value the env line is left out altogether.
  if (const auto value = platform::win32::environment_variable(L"ORVANE_TEST_VALUE"))
    content += test::report_line("env", narrow(*value));
  return write_atomically(file, content) ? 0 : SETUP_ERROR;
}

}  // namespace orvane::helper
