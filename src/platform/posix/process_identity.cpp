#include "platform/process_identity.h"

#include <string>
#include <string_view>

#include "platform/posix/proc.h"

namespace orvane::platform {
namespace {

// The strings of /proc/PID/cmdline after the first, the program's name. Each
// ends in a NUL, except where a process wrote over its own (a title): then
// the last may have none, and empty strings may follow.
std::vector<std::string> arguments_after_program(std::string_view command_line) {
  std::vector<std::string> strings;
  while (!command_line.empty()) {
    const auto end = command_line.find('\0');
    strings.emplace_back(command_line.substr(0, end));
    command_line.remove_prefix(end == std::string_view::npos ? command_line.size() : end + 1);
  }
  if (!strings.empty()) strings.erase(strings.begin());
  return strings;
}

}  // namespace

// The links need the right to inspect the process (our own user's, or we are
// root), the command line does not. An ended process (a zombie included) has
// no executable left, and one that has just started a program may show it
// before its command line. A working directory whose path is longer than the
// system names (PATH_MAX) cannot be read even so.
std::optional<ProcessIdentity> process_identity(std::uint32_t pid) {
  const std::string directory = "/proc/" + std::to_string(pid);
  auto executable = posix::read_link(directory + "/exe");
  if (!executable) return std::nullopt;
  ProcessIdentity identity{std::move(*executable)};
  if (const auto command_line = posix::read_small_file(directory + "/cmdline"))
    identity.arguments = arguments_after_program(*command_line);
  if (auto working_directory = posix::read_link(directory + "/cwd"))
    identity.working_directory = std::move(*working_directory);
  return identity;
}

}  // namespace orvane::platform
