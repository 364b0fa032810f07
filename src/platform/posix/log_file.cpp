// The log file on Linux: a descriptor opened with O_APPEND, so that the
// kernel puts each write whole at the file's end, whoever else (another
// Shell, an Engine that inherited it as its output) writes to it meanwhile.
#include "platform/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/posix/system_error.h"
#include "platform/posix/unique_fd.h"

namespace orvane::platform {

struct LogFile::Native {
  posix::UniqueFd fd;
  std::string path;
};

LogFile::LogFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
LogFile::LogFile(LogFile&&) noexcept = default;
LogFile& LogFile::operator=(LogFile&&) noexcept = default;
LogFile::~LogFile() = default;

namespace {

std::atomic<bool> standing_in_for_error{false};

// Closed, open for reading alone, or a path-only descriptor: a write there lands nowhere.
bool goes_nowhere(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return true;
  return (flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY;
}

bool same_file(int first, int second) {
  struct stat one {};
  struct stat other {};
  return ::fstat(first, &one) == 0 && ::fstat(second, &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

// Each missing directory is made 0700: a user's state is nobody else's to read.
int make_private_directories(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  for (const auto& part : directory) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// The file, or none and the errno in `code`. O_NONBLOCK only while opening: a
// FIFO put in the log's place must not hang the start-up waiting for a
// reader, and is refused.
posix::UniqueFd open_for_appending(const std::filesystem::path& path, int& code) {
  posix::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0)
    code = errno;
  else if (!S_ISREG(info.st_mode))
    code = EINVAL;
  else if (::fcntl(fd.get(), F_SETFL, O_APPEND) != 0)
    code = errno;
  else
    return fd;
  return posix::UniqueFd();
}

}  // namespace

StandardStreams silent_standard_streams() {
  return {.output = goes_nowhere(STDOUT_FILENO), .error = goes_nowhere(STDERR_FILENO)};
}

bool log_file_stands_in_for_standard_error() { return standing_in_for_error; }

std::optional<SystemError> LogFile::append(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(native_->fd.get(), text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      const int code = errno;
      return posix::system_error("write " + native_->path, code);
    }
    // Short only when the disk fills up: the next write says so.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

void LogFile::stand_in_for(StandardStreams streams) {
  // dup2 leaves the copies without close-on-exec: they are the streams our children inherit.
  if (streams.output) ::dup2(native_->fd.get(), STDOUT_FILENO);
  if (streams.error && ::dup2(native_->fd.get(), STDERR_FILENO) == STDERR_FILENO) standing_in_for_error = true;
}

bool LogFile::is_standard_error() const { return same_file(native_->fd.get(), STDERR_FILENO); }

Result<LogFile> open_log_file(const std::filesystem::path& path) {
  const std::string operation = "open " + path.native();
  if (const int code = make_private_directories(path.parent_path())) return posix::system_error(operation, code);
  int code = 0;
  posix::UniqueFd fd = open_for_appending(path, code);
  if (!fd.valid()) return posix::system_error(operation, code);
  // With our standard streams closed, the file may have become one of them;
  // it moves above them, so that it is a stream of ours only where stand_in_for says.
  if (fd.get() <= STDERR_FILENO) {
    posix::UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!moved.valid()) {
      code = errno;
      return posix::system_error(operation, code);
    }
    fd = std::move(moved);
  }
  auto native = std::make_unique<LogFile::Native>();
  native->fd = std::move(fd);
  native->path = path.native();
  return LogFile(std::move(native));
}

}  // namespace orvane::platform
