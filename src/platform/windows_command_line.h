// Windows command lines: the one string that CreateProcessW takes in place of
// an argument list, and that the child splits up again. OS-independent, so
// that it is unit-tested on every platform.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

// `argument` written so that CommandLineToArgvW and the C runtimes of Windows
// read it back unchanged: in double quotes when it is empty or holds a space
// or a tab, every double quote escaped, and backslashes doubled only where
// they come before a double quote or the closing one.
std::string quote_windows_argument(std::string_view argument);

// The program in double quotes (a Windows file name never holds one), then
// each argument after one space, quoted by quote_windows_argument.
std::string windows_command_line(std::string_view program, std::span<const std::string> arguments);

// The program's name and then each argument, as the C runtime of a Windows
// program splits `line` for its main function; the inverse of windows_command_line.
std::vector<std::string> split_windows_command_line(std::string_view line);

}  // namespace orvane::platform
