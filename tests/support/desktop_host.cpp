#include "support/desktop_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/fixture_engine.h"
#include "support/wait.h"

namespace orvane::test {
namespace {

// Every other descriptor of ours is close-on-exec, so the host gets just these two.
pid_t start_host(const std::string& url, int input, int output) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0) ::_exit(126);
    const char* program = ORVANE_DESKTOP_TEST_HOST;
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(url.c_str()), nullptr};
    ::execv(program, argv);
    ::_exit(127);
  }
  return pid;
}

}  // namespace

DesktopHost::DesktopHost(const std::string& url) {
  int to_host[2], from_host[2];
  if (::pipe2(to_host, O_CLOEXEC) != 0 || ::pipe2(from_host, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = start_host(url, to_host[0], from_host[1]);
  ::close(to_host[0]);
  ::close(from_host[1]);
  input_ = to_host[1];
  reader_ = std::thread([this, fd = from_host[0]] { read_output(fd); });
}

DesktopHost::~DesktopHost() {
  ::close(input_);  // the host requests its exit at the end of its input
  if (!wait_for_exit()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // WebKit's helper processes share the output pipe and leave shortly after the host.
  stop_reading_ = true;
  reader_.join();
}

void DesktopHost::send(const std::string& command) {
  const std::string line = command + "\n";
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(input_, line.data() + written, line.size() - written);
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

void DesktopHost::read_output(int fd) {
  std::string pending;
  char buffer[4096];
  while (!stop_reading_) {
    pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&entry, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::lock_guard lock(mutex_);
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      lines_.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
    changed_.notify_all();
  }
  ::close(fd);
}

std::vector<std::string> DesktopHost::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> DesktopHost::lines_with(const std::string& prefix) const {
  std::vector<std::string> matching;
  for (auto& line : lines())
    if (line.starts_with(prefix)) matching.push_back(line);
  return matching;
}

std::optional<std::string> DesktopHost::wait_for_line(const std::string& prefix, std::size_t count,
                                                      std::chrono::milliseconds deadline) const {
  std::unique_lock lock(mutex_);
  std::optional<std::string> found;
  changed_.wait_for(lock, deadline, [&] {
    std::size_t seen = 0;
    for (const auto& line : lines_)
      if (line.starts_with(prefix) && ++seen == count) found = line;
    return found.has_value();
  });
  return found;
}

std::optional<std::string> DesktopHost::request(const std::string& command, const std::string& prefix) {
  const auto before = lines_with(prefix).size();
  send(command);
  return wait_for_line(prefix, before + 1);
}

std::optional<std::string> DesktopHost::eval(const std::string& body, std::chrono::milliseconds deadline) {
  const std::string tag = "e" + std::to_string(++next_tag_);
  std::string one_line = body;
  for (auto& c : one_line)
    if (c == '\n') c = ' ';
  send("eval " + tag + " " + one_line);
  const std::string result = "result " + tag + " ";
  const std::string error = "error " + tag + " ";
  std::unique_lock lock(mutex_);
  std::optional<std::string> answer;
  changed_.wait_for(lock, deadline, [&] {
    for (const auto& line : lines_) {
      if (line.starts_with(result)) answer = line.substr(result.size());
      if (line.starts_with(error)) answer = "error: " + line.substr(error.size());
    }
    return answer.has_value();
  });
  return answer;
}

std::optional<int> DesktopHost::wait_for_exit(std::chrono::milliseconds deadline) {
  return wait_for_child(pid_, exit_status_, deadline);
}

bool DesktopHost::running() const { return process_alive(static_cast<std::uint32_t>(pid_)); }

}  // namespace orvane::test
