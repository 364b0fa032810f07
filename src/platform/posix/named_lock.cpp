#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/keeper/end_record.h"
#include "platform/posix/runtime_directory.h"
#include "platform/posix/system_error.h"
#include "platform/posix/unique_fd.h"

namespace orvane::platform {

// An flock on a file of our runtime directory: it belongs to the open file,
// which ends with its last descriptor, so the lock goes with the process that
// held it. Close-on-exec, and no child gets descriptors beyond 0-2 anyway.
struct NamedLock::Native {
  posix::UniqueFd file;
};

NamedLock::NamedLock(std::unique_ptr<Native> native) : native_(std::move(native)) {}
NamedLock::NamedLock(NamedLock&&) noexcept = default;
NamedLock& NamedLock::operator=(NamedLock&&) noexcept = default;
NamedLock::~NamedLock() = default;

namespace {

Result<posix::UniqueFd> open_lock_file(const std::string& name, const std::string& operation) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) return posix::system_error(operation, EINVAL);
  const posix::UniqueFd directory(posix::end_record::open_directory(posix::runtime_directory().c_str(), true));
  if (!directory.valid()) return posix::system_error(operation + ": our runtime directory", EACCES);
  const std::string file = name + ".lock";
  posix::UniqueFd lock(::openat(directory.get(), file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock.valid()) {
    const int code = errno;
    return posix::system_error(operation, code);
  }
  return lock;
}

Result<NamedLock> take(const std::string& name, int how) {
  const std::string operation = "lock " + name;
  auto file = open_lock_file(name, operation);
  if (!file) return file.error();
  while (::flock(file->get(), how) != 0) {
    if (const int code = errno; code != EINTR) return posix::system_error(operation, code);
  }
  auto native = std::make_unique<NamedLock::Native>();
  native->file = std::move(*file);
  return NamedLock(std::move(native));
}

}  // namespace

Result<NamedLock> try_named_lock(const std::string& name) { return take(name, LOCK_EX | LOCK_NB); }

Result<NamedLock> wait_for_named_lock(const std::string& name) { return take(name, LOCK_EX); }

bool lock_is_taken(const SystemError& error) { return error.code == EWOULDBLOCK; }

}  // namespace orvane::platform
