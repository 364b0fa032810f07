/*
 * Starts a program with fork and execve and follows it through its pid, its standard error file
 * and /proc. The constructor settles the environment first, since the log path is derived from it,
 * and prepares everything the child needs before the fork. Readers of standard error load the file
 * again on each call. terminate and wait_for_exit share exit_status_, which is set once the child
 * has been reaped and tells the destructor that nothing is left to end.
 */
#include "support/shell_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "support/posix/child_wait.h"
#include "support/wait.h"

extern char** environ;

namespace orvane::test {

namespace {

constexpr std::string_view STATE_VARIABLE = "XDG_STATE_HOME=";

// The variables given, and a state directory in `output` unless they name one:
// a test's Shell never writes the log of the user who runs the tests.
std::vector<std::string> with_state_directory(std::vector<std::string> variables, const std::filesystem::path& output) {
  if (std::none_of(variables.begin(), variables.end(),
                   [](const auto& entry) { return entry.starts_with(STATE_VARIABLE); }))
    variables.push_back(std::string(STATE_VARIABLE) + (output / "state").string());
  return variables;
}

std::filesystem::path log_path_in(const std::vector<std::string>& variables) {
  const auto state = std::find_if(variables.begin(), variables.end(),
                                  [](const auto& entry) { return entry.starts_with(STATE_VARIABLE); });
  // The search result is used unchecked, so the list must have come through with_state_directory,
  // which makes sure that an entry is there.
  return std::filesystem::path(state->substr(STATE_VARIABLE.size())) / "orvane" / "orvane.log";
}

}  // namespace

ShellProcess::ShellProcess(const std::filesystem::path& working_dir, const std::vector<std::string>& given_env,
                           const std::filesystem::path& binary_path, ShellStreams streams) {
  const auto extra_env = with_state_directory(given_env, output_.path());
  log_path_ = log_path_in(extra_env);
  // The extra variables replace inherited ones of the same name (getenv takes the first).
  const auto overridden = [&](std::string_view entry) {
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos) return false;
    // The '=' is kept in the name, so an extra "PATH=/x" replaces "PATH=/bin" but leaves
    // "PATHEXT=y" alone.
    const auto name = entry.substr(0, equals + 1);
    return std::any_of(extra_env.begin(), extra_env.end(), [&](const auto& extra) { return extra.starts_with(name); });
  };
  for (char** entry = environ; *entry; ++entry)
    if (!overridden(*entry)) environment_.emplace_back(*entry);
  environment_.insert(environment_.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  // These pointers lead into the strings of environment_, which must not change between here and
  // execve.
  for (auto& entry : environment_) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string log = (output_.path() / "stderr.log").string();
  const std::string binary = binary_path.string();

  const bool closed = streams == ShellStreams::closed;

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (closed) {
      ::close(STDOUT_FILENO);
      ::close(STDERR_FILENO);
    } else {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // _exit skips the exit handlers and stdio buffers that the child inherited from the test. A
      // failed setup shows up as exit code 126 and a failed execve as 127, which in a raw wait
      // status is 127 * 256 = 32512.
      if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) _exit(126);
    }
    // This comes before execve, so a relative binary path is looked up from working_dir, not from
    // the test's own directory.
    if (::chdir(working_dir.c_str()) != 0) _exit(126);
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    ::execve(binary.c_str(), argv, envp.data());
    _exit(127);
  }
}

ShellProcess::~ShellProcess() {
  if (!exit_status_) terminate();
}

std::vector<std::string> ShellProcess::stderr_lines() const {
  std::istringstream text(read_file(output_.path() / "stderr.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::optional<std::string> ShellProcess::wait_for_line(const std::string& prefix,
                                                       std::chrono::milliseconds deadline) const {
  std::optional<std::string> found;
  wait_until(
      [&] {
        // Each poll starts again at the top of the file, so a line written before the call counts
        // too, and the earliest match wins.
        for (const auto& line : stderr_lines())
          if (line.starts_with(prefix)) return (found = line).has_value();
        return false;
      },
      deadline);
  return found;
}

std::size_t ShellProcess::thread_count() const {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  std::error_code error;
  // A directory that cannot be opened gives an end iterator, so the count is then 0.
  return std::distance(std::filesystem::directory_iterator(tasks, error), std::filesystem::directory_iterator());
}

int ShellProcess::terminate() {
  // A reaped pid may already belong to another process, so a known status is returned without
  // signalling again.
  if (exit_status_) return *exit_status_;
  int status = 0;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, &status, 0);
  exit_status_ = status;
  return status;
}

std::optional<int> ShellProcess::wait_for_exit(std::chrono::milliseconds deadline) {
  // Passing exit_status_ by reference lets a status found here stop a later terminate or the
  // destructor from touching the pid.
  return wait_for_child(pid_, exit_status_, deadline);
}

}  // namespace orvane::test
