// Starting a process with posix_spawn, and the pipe a child tells us through:
// shared by spawn_process, spawn_kept_process and run_and_capture.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/error.h"
#include "platform/posix/unique_fd.h"
#include "platform/process.h"

namespace orvane::platform::posix {

struct SpawnRequest {
  std::filesystem::path executable;         // the file to run, as find_program gave it
  std::string program;                      // as the caller named it: argv[0] and error text
  std::span<const std::string> arguments;   // argv[1...]
  std::filesystem::path working_directory;  // empty: ours
  bool new_session = false;                 // a session (and process group) of its own
  int standard_output = -1;                 // -1: inherit fds 0-2; else stdout here, stdin and stderr /dev/null
  int report = -1;                          // -1: none; else handed down as fd 3 (not 0-3 itself)
};

// A pipe through which a child we start tells us something.
struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// Both ends close-on-exec, so that no other child started meanwhile holds the
// pipe open; why not (operation "create a pipe for {program}").
Result<Pipe> open_pipe(const std::string& program);

// The request that starts `launch` as spawn_process does: its program as the
// search finds it, its arguments and working directory, in a session of its
// own; why not when the program is not found. It refers to `launch`'s arguments.
Result<SpawnRequest> launch_request(const LaunchSpec& launch);

// Why `request` cannot be started, found before anything starts: a NUL
// character in a text, a working directory that is missing or no directory.
std::optional<SystemError> check_request(const SpawnRequest& request);

// Starts the process with our environment (without our own variables, see
// own_environment.h) and no descriptors but 0-2 (and the report), with an
// empty signal mask and default signal handling; its pid, or why it failed
// (operation "spawn {program}").
Result<pid_t> spawn(const SpawnRequest& request);

}  // namespace orvane::platform::posix
