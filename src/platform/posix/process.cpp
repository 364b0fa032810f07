#include "platform/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/reaper.h"
#include "platform/posix/spawn.h"
#include "platform/posix/system_error.h"

namespace orvane::platform {

struct ChildProcess::Native {
  pid_t pid = 0;
  std::optional<int> exit_code;  // set once reaped; the pid may belong to someone else after that
};

namespace {

// A process ended by signal N reports 128+N, as shells do.
int exit_code_from_status(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Ends our hold on a child without killing it and without leaving a zombie.
void release(ChildProcess::Native* native) {
  if (native == nullptr || native->exit_code) return;
  int status = 0;
  if (::waitpid(native->pid, &status, WNOHANG) == 0) posix::reap_in_background(native->pid);
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Native> native) : native_(std::move(native)) {}

ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release(native_.get());
    native_ = std::move(other.native_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(native_.get()); }

std::uint32_t ChildProcess::pid() const { return native_ ? static_cast<std::uint32_t>(native_->pid) : 0; }

std::optional<int> ChildProcess::try_exit_code() {
  if (!native_) return std::nullopt;
  if (native_->exit_code) return native_->exit_code;
  int status = 0;
  if (::waitpid(native_->pid, &status, WNOHANG) == native_->pid) native_->exit_code = exit_code_from_status(status);
  return native_->exit_code;
}

Result<int> ChildProcess::wait() {
  if (!native_) return posix::system_error("wait for a released process", ECHILD);
  if (native_->exit_code) return *native_->exit_code;
  int status = 0;
  while (::waitpid(native_->pid, &status, 0) == -1) {
    if (errno != EINTR) {
      const int code = errno;
      return posix::system_error("wait for process " + std::to_string(native_->pid), code);
    }
  }
  native_->exit_code = exit_code_from_status(status);
  return *native_->exit_code;
}

Result<ChildProcess> spawn_process(const LaunchSpec& launch) {
  const auto request = posix::launch_request(launch);
  if (!request) return request.error();
  auto pid = posix::spawn(*request);
  if (!pid) return pid.error();
  auto native = std::make_unique<ChildProcess::Native>();
  native->pid = *pid;
  return ChildProcess(std::move(native));
}

const char* node_runtime_file_name() { return "node"; }

}  // namespace orvane::platform
