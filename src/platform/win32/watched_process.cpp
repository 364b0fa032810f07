#include "platform/watched_process.h"

#include <windows.h>

#include "platform/win32/spawn_in_group.h"
#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wait_handle.h"

namespace orvane::platform {

// An open process handle keeps the process object, its exit code and its id
// from being reused, however long ago the process ended.
struct WatchedProcess::Native {
  win32::UniqueHandle process;
};

WatchedProcess::WatchedProcess(std::uint32_t pid, std::unique_ptr<Native> native)
    : pid_(pid), native_(std::move(native)) {}

WatchedProcess::WatchedProcess(WatchedProcess&&) noexcept = default;

WatchedProcess& WatchedProcess::operator=(WatchedProcess&&) noexcept = default;

WatchedProcess::~WatchedProcess() = default;

std::uint32_t WatchedProcess::pid() const { return pid_; }

// Waiting first, because a running process also "exits" with STILL_ACTIVE
// (259). Codes of 2^31 and above read as negative numbers, as ChildProcess gives them.
std::optional<ProcessEnd> WatchedProcess::try_end() {
  if (!native_ || ::WaitForSingleObject(native_->process.get(), 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(native_->process.get(), &code)) return ProcessEnd{};
  return ProcessEnd{static_cast<int>(code)};
}

bool WatchedProcess::has_ended() const {
  return native_ && ::WaitForSingleObject(native_->process.get(), 0) == WAIT_OBJECT_0;
}

WaitHandle WatchedProcess::end_handle() const {
  if (!native_) return WaitHandle();
  return win32::wait_handle_for(native_->process.get());
}

Result<WatchedProcess> watch_process(std::uint32_t pid) {
  auto native = std::make_unique<WatchedProcess::Native>();
  native->process.reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!native->process.valid()) {
    const DWORD code = ::GetLastError();
    return win32::system_error("watch process " + std::to_string(pid), code);
  }
  return WatchedProcess(pid, std::move(native));
}

// No keeper: the process handle that starting it gives tells its exit code to
// us, and OpenProcess tells it to any later watch. The thread handle goes.
Result<WatchedProcess> spawn_kept_process(const LaunchSpec& launch) {
  auto started = win32::spawn_in_group(launch);
  if (!started) return started.error();
  auto native = std::make_unique<WatchedProcess::Native>();
  native->process = std::move(started->process);
  return WatchedProcess(started->id, std::move(native));
}

}  // namespace orvane::platform
