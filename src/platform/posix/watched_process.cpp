#include "platform/watched_process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "platform/posix/keeper/end_record.h"
#include "platform/posix/proc.h"
#include "platform/posix/process_watch.h"
#include "platform/posix/runtime_directory.h"
#include "platform/posix/reaper.h"
#include "platform/posix/system_error.h"
#include "platform/posix/wait_handle.h"

namespace orvane::platform {
namespace posix {
namespace {

// A pidfd reads as ready once its process has ended, whether or not anyone
// has reaped it yet. Without one nothing can be watched: that counts as ended.
bool has_ended(const UniqueFd& pidfd) {
  if (!pidfd.valid()) return true;
  pollfd entry{.fd = pidfd.get(), .events = POLLIN, .revents = 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLIN | POLLHUP)) != 0;
}

}  // namespace

Keeper::Keeper(Keeper&& other) noexcept
    : pidfd_(std::move(other.pidfd_)),
      child_(std::exchange(other.child_, 0)),
      record_(std::move(other.record_)),
      status_(other.status_) {}

// A keeper of ours that still runs is reaped once it ends, and leaves no
// zombie and no record behind.
Keeper::~Keeper() {
  if (child_ == 0 || status_) return;
  reap_in_background(child_, [record = std::move(record_)] { (void)take_record(record); });
}

bool Keeper::has_ended() {
  if (child_ == 0) return posix::has_ended(pidfd_);
  if (status_) return true;
  int status = 0;
  const pid_t reaped = ::waitpid(child_, &status, WNOHANG);
  if (reaped == child_) status_ = status;
  return reaped == child_ || (reaped == -1 && errno == ECHILD);
}

std::optional<int> Keeper::exit_code() const {
  if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

std::string record_name(pid_t pid, unsigned long long start_time) {
  char name[end_record::NAME_SIZE];
  end_record::record_name(name, pid, start_time);
  return name;
}

// Called through syscall(): C libraries before glibc 2.36 have no wrapper.
// The descriptor is close-on-exec from the start.
UniqueFd open_pidfd(pid_t pid) { return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))); }

std::optional<int> take_record(const RecordPlace& record) {
  if (record.name.empty()) return std::nullopt;
  const UniqueFd directory(end_record::open_directory(record.directory.c_str(), false));
  int code = 0;
  if (!directory.valid() || !end_record::take_record(directory.get(), record.name.c_str(), code)) return std::nullopt;
  return code;
}

namespace {

bool is_keeper(pid_t pid) {
  const auto name = read_small_file("/proc/" + std::to_string(pid) + "/comm");
  return name == std::string(end_record::KEEPER_NAME) + "\n";
}

// Finds the record that `pid`'s keeper will leave, and the keeper, when it is one of ours.
void find_keeper(pid_t pid, WatchedProcess::Native& native) {
  end_record::ProcessStart start;
  // Read once the watch is open and while the process runs: the start is its own.
  if (!end_record::read_start(pid, start) || has_ended(native.pidfd)) return;
  native.record = {runtime_directory(), record_name(pid, start.start_time)};
  if (start.parent <= 1 || !is_keeper(start.parent)) return;
  auto keeper = open_pidfd(start.parent);
  // Still the parent once the keeper's watch is open: the watch holds the
  // keeper, not a process that took its id after it ended.
  end_record::ProcessStart again;
  if (!keeper.valid() || !end_record::read_start(pid, again) || again.parent != start.parent) return;
  native.keeper.emplace(std::move(keeper), 0);
}

}  // namespace
}  // namespace posix

WatchedProcess::WatchedProcess(std::uint32_t pid, std::unique_ptr<Native> native)
    : pid_(pid), native_(std::move(native)) {}

WatchedProcess::WatchedProcess(WatchedProcess&&) noexcept = default;

WatchedProcess& WatchedProcess::operator=(WatchedProcess&&) noexcept = default;

WatchedProcess::~WatchedProcess() = default;

std::uint32_t WatchedProcess::pid() const { return pid_; }

// The keeper tells the code: through its record, or as our own child by its
// exit status. A keeper that ended without telling was killed, and the
// process itself may still run: from then on it is watched alone, and its
// end comes without a code.
std::optional<ProcessEnd> WatchedProcess::try_end() {
  if (!native_) return std::nullopt;
  if (native_->end) return native_->end;
  if (auto& keeper = native_->keeper) {
    if (!keeper->has_ended()) return std::nullopt;
    auto code = posix::take_record(native_->record);
    if (!code) code = keeper->exit_code();
    keeper.reset();
    if (code) return native_->end = ProcessEnd{code};
  }
  if (!posix::has_ended(native_->pidfd)) return std::nullopt;
  return native_->end = ProcessEnd{};
}

bool WatchedProcess::has_ended() const { return native_ && (native_->end || posix::has_ended(native_->pidfd)); }

WaitHandle WatchedProcess::end_handle() const {
  if (!native_) return WaitHandle();
  const auto& pidfd = native_->keeper ? native_->keeper->pidfd() : native_->pidfd;
  return posix::wait_handle_for(pidfd.get());
}

Result<WatchedProcess> watch_process(std::uint32_t pid) {
  const std::string operation = "watch process " + std::to_string(pid);
  if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max()))
    return posix::system_error(operation, EINVAL);
  auto native = std::make_unique<WatchedProcess::Native>();
  native->pidfd = posix::open_pidfd(static_cast<pid_t>(pid));
  if (!native->pidfd.valid()) {
    const int code = errno;
    return posix::system_error(operation, code);
  }
  posix::find_keeper(static_cast<pid_t>(pid), *native);
  return WatchedProcess(pid, std::move(native));
}

}  // namespace orvane::platform
