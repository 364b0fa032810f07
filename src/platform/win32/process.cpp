#include "platform/process.h"

#include <windows.h>

#include "platform/win32/spawn_in_group.h"
#include "platform/win32/system_error.h"

namespace orvane::platform {

// The child keeps both handles for as long as we hold it: the process handle
// keeps its exit code readable and its id from being reused meanwhile.
struct ChildProcess::Native {
  win32::UniqueHandle process;
  win32::UniqueHandle thread;
  DWORD id = 0;
};

namespace {

// Exit codes are unsigned 32-bit on Windows; crash codes such as 0xC0000005
// read as negative numbers, as the system's own tools print them.
std::optional<int> exit_code_of(HANDLE process) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) return std::nullopt;
  return static_cast<int>(code);
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Native> native) : native_(std::move(native)) {}

ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

// Releasing closes our handles only; the process itself runs on.
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() = default;

std::uint32_t ChildProcess::pid() const { return native_ ? native_->id : 0; }

std::optional<int> ChildProcess::try_exit_code() {
  if (!native_) return std::nullopt;
  // Waiting first, because a running process also "exits" with STILL_ACTIVE (259).
  if (::WaitForSingleObject(native_->process.get(), 0) != WAIT_OBJECT_0) return std::nullopt;
  return exit_code_of(native_->process.get());
}

Result<int> ChildProcess::wait() {
  if (!native_) return win32::system_error("wait for a released process", ERROR_INVALID_HANDLE);
  if (::WaitForSingleObject(native_->process.get(), INFINITE) != WAIT_OBJECT_0) {
    const DWORD code = ::GetLastError();
    return win32::system_error("wait for process " + std::to_string(native_->id), code);
  }
  if (const auto code = exit_code_of(native_->process.get())) return *code;
  const DWORD code = ::GetLastError();
  return win32::system_error("read the exit code of process " + std::to_string(native_->id), code);
}

Result<ChildProcess> spawn_process(const LaunchSpec& launch) {
  auto started = win32::spawn_in_group(launch);
  if (!started) return started.error();
  auto native = std::make_unique<ChildProcess::Native>();
  native->process = std::move(started->process);
  native->thread = std::move(started->thread);
  native->id = started->id;
  return ChildProcess(std::move(native));
}

const char* node_runtime_file_name() { return "node.exe"; }

}  // namespace orvane::platform
