// Reading process information from /proc, shared by the process-tree and port-owner lookups.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform::posix {

struct ProcessStatus {
  char state = '?';  // 'R', 'S', 'T', 'Z', ... as the kernel shows it
  pid_t parent = 0;
  pid_t session = 0;  // the id of the session's leader
};

// The whole content of a small file such as those under /proc (whose reported
// size is 0, so it is read to its end); nothing when it cannot be read.
std::optional<std::string> read_small_file(const std::string& path);

// The target of the symbolic link at `path` (such as /proc/PID/exe), however
// long; nothing when it cannot be read.
std::optional<std::string> read_link(const std::string& path);

// Parses the text of /proc/PID/stat; nothing when it is not in the expected shape.
std::optional<ProcessStatus> parse_process_status(std::string_view stat);

// The state, parent and session of `pid`; nothing when it has gone or cannot be read.
std::optional<ProcessStatus> read_process_status(pid_t pid);

// The ids of all processes that /proc lists now, ascending.
std::vector<pid_t> list_process_ids();

// How many threads of `pid` still exist, an exited leader included.
std::size_t count_threads(pid_t pid);

}  // namespace orvane::platform::posix
