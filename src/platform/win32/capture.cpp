#include <windows.h>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/win32/program_search.h"
#include "platform/win32/spawn.h"
#include "platform/win32/system_error.h"

namespace orvane::platform {
namespace {

struct Pipe {
  win32::UniqueHandle read_end;
  win32::UniqueHandle write_end;
};

// Neither end is inheritable: spawn gives the child a copy of the write end alone.
Result<Pipe> open_pipe(const std::string& operation) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) {
    const DWORD code = ::GetLastError();
    return win32::system_error(operation, code);
  }
  return Pipe{win32::UniqueHandle(read_end), win32::UniqueHandle(write_end)};
}

// The null device, for the child's standard input and error.
Result<win32::UniqueHandle> open_null_device(const std::string& operation) {
  win32::UniqueHandle device(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
  if (!device.valid()) {
    const DWORD code = ::GetLastError();
    return win32::system_error(operation, code);
  }
  return device;
}

// Everything until the last copy of the write end is closed (ERROR_BROKEN_PIPE).
Result<std::string> read_to_end(HANDLE pipe, const std::string& program) {
  std::string output;
  char chunk[16384];
  for (;;) {
    DWORD count = 0;
    if (!::ReadFile(pipe, chunk, sizeof chunk, &count, nullptr)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_BROKEN_PIPE) return output;
      return win32::system_error("read the output of " + program, code);
    }
    output.append(chunk, count);
  }
}

}  // namespace

Result<std::string> run_and_capture(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  const std::string name = path_text(program);
  auto executable = win32::find_program(program);
  if (!executable) return executable.error();
  auto pipe = open_pipe("create a pipe for " + name);
  if (!pipe) return pipe.error();
  auto null_device = open_null_device("open the null device for " + name);
  if (!null_device) return null_device.error();
  auto started = win32::spawn({
      .executable = std::move(*executable),
      .program = program,
      .arguments = arguments,
      .working_directory = {},
      .standard_handles = {null_device->get(), pipe->write_end.get(), null_device->get()},
  });
  if (!started) return started.error();
  // Our write end must go, or the read below never sees the end.
  pipe->write_end.reset();
  auto output = read_to_end(pipe->read_end.get(), name);
  // Closed before waiting: should reading have failed, a child still writing
  // then fails instead of blocking on a full pipe forever.
  pipe->read_end.reset();
  ::WaitForSingleObject(started->process.get(), INFINITE);
  return output;
}

}  // namespace orvane::platform
