// Starting a process through its keeper, orvane-keeper, which waits for it
// and records how it ended (see keeper/keeper.cpp).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/environment.h"
#include "platform/posix/keeper/end_record.h"
#include "platform/posix/process_watch.h"
#include "platform/posix/runtime_directory.h"
#include "platform/posix/reaper.h"
#include "platform/posix/spawn.h"
#include "platform/posix/system_error.h"
#include "platform/watched_process.h"

namespace orvane::platform {
namespace {

using posix::UniqueFd;

// What the keeper says it started.
struct Report {
  pid_t pid = 0;
  unsigned long long start_time = 0;
  int error = 0;  // the errno that kept the process from starting; 0 when it started
};

// The keeper lives beside our executable, as the Shell is installed.
Result<std::filesystem::path> keeper_program() {
  const auto own = executable_path();
  if (!own) return posix::system_error("find orvane-keeper beside our executable", ENOENT);
  return own->parent_path() / posix::end_record::KEEPER_NAME;
}

// Above fd 3, so that neither the standard streams handed down nor the dup2
// onto 3 can be the pipe's write end itself.
Result<posix::Pipe> open_report_pipe() {
  auto pipe = posix::open_pipe("orvane-keeper");
  if (!pipe) return pipe.error();
  pipe->write_end = UniqueFd(::fcntl(pipe->write_end.get(), F_DUPFD_CLOEXEC, 4));
  if (!pipe->write_end.valid()) {
    const int code = errno;
    return posix::system_error("create a pipe for orvane-keeper", code);
  }
  return pipe;
}

// The one line the keeper writes, up to its newline; nothing when it ended without one.
std::optional<Report> read_report(int fd) {
  char text[64];
  std::size_t length = 0;
  while (length < sizeof text - 1) {
    const ssize_t count = ::read(fd, text + length, sizeof text - 1 - length);
    if (count == 0 || (count < 0 && errno != EINTR)) break;
    if (count > 0) length += static_cast<std::size_t>(count);
    if (length > 0 && text[length - 1] == '\n') break;
  }
  text[length] = '\0';
  Report report;
  int pid = 0;
  if (std::sscanf(text, "error %d\n", &report.error) == 1) return report;
  if (std::sscanf(text, "%d %llu\n", &pid, &report.start_time) != 2 || pid <= 0) return std::nullopt;
  report.pid = pid;
  return report;
}

// The keeper's arguments: where to record, and the process as spawn_process would start it.
std::vector<std::string> keeper_arguments(const posix::SpawnRequest& process, const std::string& record_directory) {
  std::vector<std::string> arguments{record_directory, process.executable.native(), process.program};
  arguments.insert(arguments.end(), process.arguments.begin(), process.arguments.end());
  return arguments;
}

// A watch on the process that the keeper started and reported. Its pidfd is
// kept only when it is opened on that very process (same parent, same start).
WatchedProcess watch_reported(pid_t keeper, const Report& report, std::string record_directory) {
  auto native = std::make_unique<WatchedProcess::Native>();
  native->pidfd = posix::open_pidfd(report.pid);
  posix::end_record::ProcessStart start;
  if (!posix::end_record::read_start(report.pid, start) || start.parent != keeper ||
      start.start_time != report.start_time)
    native->pidfd.reset();
  native->record = {std::move(record_directory), posix::record_name(report.pid, report.start_time)};
  native->keeper.emplace(posix::open_pidfd(keeper), keeper, native->record);
  return WatchedProcess(static_cast<std::uint32_t>(report.pid), std::move(native));
}

Result<pid_t> spawn_keeper(const posix::SpawnRequest& process, const std::string& record_directory, int report) {
  auto keeper = keeper_program();
  if (!keeper) return keeper.error();
  const auto arguments = keeper_arguments(process, record_directory);
  posix::SpawnRequest request;
  request.executable = *keeper;
  request.program = keeper->native();
  request.arguments = arguments;
  request.working_directory = process.working_directory;
  request.new_session = true;  // out of our terminal's reach, and out of the process's session
  request.report = report;
  return posix::spawn(request);
}

}  // namespace

Result<WatchedProcess> spawn_kept_process(const LaunchSpec& launch) {
  const auto request = posix::launch_request(launch);
  if (!request) return request.error();
  const posix::SpawnRequest& process = *request;
  if (auto error = posix::check_request(process)) return *error;
  auto pipe = open_report_pipe();
  if (!pipe) return pipe.error();
  auto record_directory = posix::runtime_directory();
  auto keeper = spawn_keeper(process, record_directory, pipe->write_end.get());
  if (!keeper) return keeper.error();
  pipe->write_end.reset();  // or the read below never sees the end of a keeper that died
  const auto report = read_report(pipe->read_end.get());
  if (report && report->error == 0) return watch_reported(*keeper, *report, std::move(record_directory));
  posix::wait_for_end(*keeper);  // it ends right after a failed start
  const std::string operation = "spawn " + process.program;
  if (report) return posix::system_error(operation, report->error);
  return SystemError{operation, EIO, "orvane-keeper ended without saying what it started"};
}

}  // namespace orvane::platform
