// What a WatchedProcess holds on Linux, shared by the watch on a process found
// running and by the start of a kept process.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/posix/unique_fd.h"
#include "platform/watched_process.h"

namespace orvane::platform {
namespace posix {

// Where the record of one process's end is, or will be.
struct RecordPlace {
  std::string directory;  // see runtime_directory
  std::string name;       // see record_name; empty: no record is known
};

// The parent that learns how the watched process ended: one of our keepers.
class Keeper {
 public:
  // `child` is the keeper's id when we started it (ours to reap), 0 otherwise;
  // `record` the record it leaves, which goes once we have reaped it in the
  // background: nobody else asks for the record of our own child.
  Keeper(UniqueFd pidfd, pid_t child, RecordPlace record = {})
      : pidfd_(std::move(pidfd)), child_(child), record_(std::move(record)) {}
  Keeper(Keeper&& other) noexcept;
  Keeper& operator=(Keeper&&) = delete;
  ~Keeper();

  // True once the keeper has ended, and so told whatever it could.
  bool has_ended();
  // The process's exit code as our own keeper ended with it; nothing for
  // a keeper that is not our child, that runs or that was killed.
  std::optional<int> exit_code() const;
  const UniqueFd& pidfd() const { return pidfd_; }

 private:
  UniqueFd pidfd_;
  pid_t child_ = 0;
  RecordPlace record_;
  std::optional<int> status_;  // its wait status, once reaped
};

// The file name of the record of process `pid` that started at `start_time`.
std::string record_name(pid_t pid, unsigned long long start_time);

// The exit code in the record, which is removed, so that each end is told
// once; nothing when there is no record.
std::optional<int> take_record(const RecordPlace& record);

// Opens a pidfd on `pid`; invalid when the process is gone or the system has none.
UniqueFd open_pidfd(pid_t pid);

}  // namespace posix

// A pidfd refers to the process itself, never to its number, so a reused
// pid cannot redirect it.
struct WatchedProcess::Native {
  posix::UniqueFd pidfd;                // the process's own; invalid when it could not be opened
  std::optional<posix::Keeper> keeper;  // while one of ours waits for it
  posix::RecordPlace record;            // the record its keeper leaves
  std::optional<ProcessEnd> end;        // once seen: the record is gone, and the keeper with it
};

}  // namespace orvane::platform
