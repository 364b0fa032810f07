#include <unistd.h>

#include <cerrno>

#include "platform/posix/program_search.h"
#include "platform/posix/reaper.h"
#include "platform/posix/spawn.h"
#include "platform/posix/system_error.h"
#include "platform/process.h"

namespace orvane::platform {
namespace {

// Everything that `fd` yields up to its end.
Result<std::string> read_to_end(int fd, const std::string& program) {
  std::string output;
  char chunk[16384];
  for (;;) {
    const ssize_t count = ::read(fd, chunk, sizeof chunk);
    if (count == 0) return output;
    if (count > 0)
      output.append(chunk, static_cast<std::size_t>(count));
    else if (const int code = errno; code != EINTR)
      return posix::system_error("read the output of " + program, code);
  }
}

}  // namespace

Result<std::string> run_and_capture(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  auto executable = posix::find_program(program);
  if (!executable) return executable.error();
  auto pipe = posix::open_pipe(program.native());
  if (!pipe) return pipe.error();
  posix::SpawnRequest request;
  request.executable = std::move(*executable);
  request.program = program.native();
  request.arguments = arguments;
  request.standard_output = pipe->write_end.get();
  auto pid = posix::spawn(request);
  if (!pid) return pid.error();
  // Our copy of the write end must go, or the read below never sees the end.
  pipe->write_end.reset();
  auto output = read_to_end(pipe->read_end.get(), program.native());
  // Closed before waiting: should reading have failed, a child still writing
  // then gets EPIPE and ends instead of blocking on a full pipe forever.
  pipe->read_end.reset();
  posix::wait_for_end(*pid);
  return output;
}

}  // namespace orvane::platform
