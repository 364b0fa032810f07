/*
 * Reads /proc afresh on each call and keeps nothing between calls, so an answer may be out of date
 * as soon as it is given. The state letter and the parent both come through one helper that cuts
 * up the stat text, has_ended builds on the state letter, and the guard's destructor asks
 * has_ended before it signals.
 */
#include "support/posix/process_state.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane::test {
namespace {

// The fields of /proc/PID/stat after "PID (COMM) ", counted from the last ')'
// because COMM may hold spaces and parentheses; empty once the pid is gone.
std::string fields_after_name(std::uint32_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto comm_end = stat.rfind(')');
  // Skips the ')' and the space after it: in "7 (a) b) S 1" the last ')' is at index 7, so the
  // text from 9 on, "S 1", is kept.
  if (comm_end == std::string::npos || comm_end + 2 >= stat.size()) return {};
  return stat.substr(comm_end + 2);
}

}  // namespace

std::optional<char> process_state(std::uint32_t pid) {
  const std::string fields = fields_after_name(pid);
  if (fields.empty()) return std::nullopt;
  return fields[0];
}

std::optional<std::uint32_t> parent_of(std::uint32_t pid) {
  std::istringstream fields(fields_after_name(pid));
  char state = 0;
  std::uint32_t parent = 0;
  if (!(fields >> state >> parent)) return std::nullopt;
  return parent;
}

bool has_ended(std::uint32_t pid) {
  const auto state = process_state(pid);
  return !state || *state == 'Z' || *state == 'X';
}

bool watches_process(std::uint32_t watcher, std::uint32_t pid) {
  std::error_code error;
  // The whole line is compared, so pid 12 does not match the line of pid 123.
  const std::string wanted = "Pid:\t" + std::to_string(pid);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(watcher) + "/fdinfo", error)) {
    std::ifstream info(entry.path());
    for (std::string line; std::getline(info, line);)
      if (line == wanted) return true;
  }
  return false;
}

bool wait_for_command_line(std::uint32_t pid) {
  return wait_until([pid] { return !read_file("/proc/" + std::to_string(pid) + "/cmdline").empty(); });
}

KillPidsAtEnd::~KillPidsAtEnd() {
  for (const std::uint32_t pid : pids_) {
    // Pid 0 would make kill signal our own process group, and 1 is init.
    if (pid > 1 && !has_ended(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

}  // namespace orvane::test
