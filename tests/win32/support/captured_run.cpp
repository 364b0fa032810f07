/*
 * Runs a program to its end or to a deadline and gives back its exit code and what it wrote to
 * standard error. The child's input and output are the null device, while its error stream goes
 * into a pipe. A second thread empties that pipe while the calling thread waits for the process. A
 * child still running at the deadline is terminated, and the text read from it is returned all the
 * same.
 */
#include "win32/support/captured_run.h"

#include <windows.h>

#include <thread>

#include "platform/win32/unique_handle.h"

namespace orvane::test {
namespace {

using platform::win32::UniqueHandle;

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

Pipe inheritable_write_pipe() {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ::CreatePipe(&read, &write, &security, 0);
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return {UniqueHandle(read), UniqueHandle(write)};
}

UniqueHandle null_device(DWORD access) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  return UniqueHandle(
      ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_EXISTING, 0, nullptr));
}

// Ends when ReadFile fails, as it does once the last writing end is closed and the pipe is empty.
std::string read_all(HANDLE stream) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(stream, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

// Starts `program` with its standard streams on these handles; an invalid handle when it cannot start.
UniqueHandle start_program(const std::filesystem::path& program, HANDLE input, HANDLE output, HANDLE errors) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  // CreateProcessW may write into the command line, so it gets a modifiable buffer; the quotes
  // keep a path with spaces in one piece.
  std::wstring command_line = L"\"" + program.native() + L"\"";
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
    return {};
  ::CloseHandle(process.hThread);
  return UniqueHandle(process.hProcess);
}

}  // namespace

CapturedRun run_capturing_errors(const std::filesystem::path& program, std::chrono::milliseconds deadline) {
  Pipe errors = inheritable_write_pipe();
  const UniqueHandle input = null_device(GENERIC_READ);
  const UniqueHandle output = null_device(GENERIC_WRITE);
  const UniqueHandle child = start_program(program, input.get(), output.get(), errors.write.get());
  if (!child.valid()) return {};
  // With our copy still open the pipe would never end, and the join below would hang.
  errors.write.reset();  // only the child holds the writing end now
  std::string captured;
  // Reads during the wait, because a child that fills the pipe would block and miss the deadline.
  std::thread reader([&] { captured = read_all(errors.read.get()); });
  CapturedRun run;
  if (::WaitForSingleObject(child.get(), static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeProcess(child.get(), &code)) run.exit_code = code;
  } else {
    ::TerminateProcess(child.get(), 1);
  }
  reader.join();
  run.standard_error = std::move(captured);
  return run;
}

}  // namespace orvane::test
