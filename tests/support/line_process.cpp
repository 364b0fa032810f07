/*
 * Runs a child process with piped input and output and exchanges lines with it. The constructor
 * starts the child and a reader thread, which splits the output into lines_ under mutex_ and
 * signals changed_; the waiting methods sleep on that condition and search all lines received so
 * far. Teardown has a fixed order: stop the child, close its input, then tell the reader to finish
 * and join it.
 */
#include "support/line_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/posix/child_wait.h"

extern char** environ;

namespace orvane::test {
namespace {

std::vector<std::string> changed_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string current = *entry;
    // The '=' is kept in the name so that a change to PATH= does not also remove PATHEXT=.
    const std::string name = current.substr(0, current.find('=') + 1);
    bool replaced = false;
    for (const auto& change : changes) replaced = replaced || change.starts_with(name);
    if (!replaced) env.push_back(current);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

// The pointers reach into `strings`, which must stay alive and unchanged while they are used. The
// closing null marks the end of the array for posix_spawn.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

LineProcess::LineProcess(std::vector<std::string> argv, std::vector<std::string> env_changes) {
  int to_child[2], from_child[2];
  // Close-on-exec keeps the original pipe ends out of the child; if it inherited the write end of
  // its own input, it would never see end of input. The copies made by dup2 do not carry the flag
  // and stay open.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  auto env = changed_environment(env_changes);
  auto c_argv = c_strings(argv);
  auto c_env = c_strings(env);
  // posix_spawn does not search PATH, so argv[0] must be a usable path. It returns the error
  // number directly instead of setting errno.
  const int failed = ::posix_spawn(&pid_, c_argv[0], &actions, nullptr, c_argv.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
  // From here input_ belongs to this object until close_input, while the reader thread owns the
  // output end and closes it.
  input_ = to_child[1];
  reader_ = std::thread([this, fd = from_child[0]] { read_output(fd); });
}

LineProcess::~LineProcess() {
  stop();
  close_input();
  stop_reading_ = true;
  reader_.join();
}

void LineProcess::send(const std::string& line) {
  const std::string data = line + "\n";
  std::size_t written = 0;
  while (written < data.size()) {
    // A pipe may accept only part of the data, so each round continues after the bytes already
    // written.
    const ssize_t n = ::write(input_, data.data() + written, data.size() - written);
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

void LineProcess::read_output(int fd) {
  std::string pending;
  char buffer[4096];
  // Polled with a timeout so that a grandchild keeping the pipe open cannot hold the test.
  while (!stop_reading_) {
    pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
    // A timeout and an interrupted poll both lead back to the stop flag, which is thus looked at
    // about every 100 ms.
    if (::poll(&entry, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::lock_guard lock(mutex_);
    // One read may hold several lines or part of one: "ab\ncd" stores "ab" and keeps "cd" until
    // its newline arrives. Text still unfinished at end of output never becomes a line.
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      lines_.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
    changed_.notify_all();
  }
  ::close(fd);
}

std::vector<std::string> LineProcess::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LineProcess::lines_with(const std::string& prefix) const {
  std::vector<std::string> matching;
  for (auto& line : lines())
    if (line.starts_with(prefix)) matching.push_back(line);
  return matching;
}

std::optional<std::string> LineProcess::wait_for(
    const std::function<std::optional<std::string>(const std::vector<std::string>&)>& found,
    std::chrono::milliseconds deadline) const {
  std::unique_lock lock(mutex_);
  std::optional<std::string> answer;
  // The condition is tested before sleeping, so lines that came earlier count. `found` runs with
  // mutex_ held and must not call lines(), which would lock it again.
  changed_.wait_for(lock, deadline, [&] { return (answer = found(lines_)).has_value(); });
  return answer;
}

std::optional<std::string> LineProcess::wait_for_line(const std::string& prefix, std::size_t count,
                                                      std::chrono::milliseconds deadline) const {
  return wait_for(
      [&](const std::vector<std::string>& lines) -> std::optional<std::string> {
        std::size_t seen = 0;
        // The counter moves only on a matching line: with prefix "done" and count 2, the lines
        // "done a", "ready", "done b" give "done b".
        for (const auto& line : lines)
          if (line.starts_with(prefix) && ++seen == count) return line;
        return std::nullopt;
      },
      deadline);
}

void LineProcess::close_input() {
  if (input_ >= 0) ::close(input_);
  // Resetting to -1 lets the destructor call this again without closing a descriptor number that
  // has since been reused.
  input_ = -1;
}

std::optional<int> LineProcess::wait_for_exit(std::chrono::milliseconds deadline) {
  return wait_for_child(pid_, exit_status_, deadline);
}

void LineProcess::stop() {
  // Once the status has been collected the pid may belong to another process, so it must not be
  // signalled.
  if (exit_status_) return;
  ::kill(pid_, SIGTERM);
  if (wait_for_exit(std::chrono::seconds(5))) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // SIGKILL cannot be caught or ignored, so this wait has no deadline.
  if (::waitpid(pid_, &status, 0) == pid_) exit_status_ = status;
}

}  // namespace orvane::test
