#include "platform/posix/proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/posix/unique_fd.h"

namespace orvane::platform::posix {
namespace {

// A decimal process id that fills all of `text`; nothing otherwise.
std::optional<pid_t> parse_pid(std::string_view text) {
  pid_t pid = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, pid);
  if (text.empty() || error != std::errc() || stop != end || pid <= 0) return std::nullopt;
  return pid;
}

// The entries of `directory` named by a process or thread id, ascending.
std::vector<pid_t> numeric_entries(const std::string& directory) {
  std::vector<pid_t> ids;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return ids;
  while (const dirent* entry = ::readdir(listing)) {
    if (const auto id = parse_pid(entry->d_name)) ids.push_back(*id);
  }
  ::closedir(listing);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Reads the decimal number at the start of `rest` and the one space after it.
bool take_number(std::string_view& rest, pid_t& number) {
  const auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  if (error != std::errc() || stop == rest.data()) return false;
  rest.remove_prefix(static_cast<std::size_t>(stop - rest.data()));
  if (rest.empty() || rest[0] != ' ') return false;
  rest.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<std::string> read_small_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string content;
  char chunk[4096];
  for (;;) {
    const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
    if (count == 0) return content;
    if (count > 0)
      content.append(chunk, static_cast<std::size_t>(count));
    else if (errno != EINTR)
      return std::nullopt;
  }
}

std::optional<ProcessStatus> parse_process_status(std::string_view stat) {
  // "PID (COMM) STATE PPID PGRP SESSION ...": COMM may hold spaces and
  // parentheses, so the fields are counted from the last ')'.
  const auto comm_end = stat.rfind(')');
  if (comm_end == std::string_view::npos || stat.size() < comm_end + 3) return std::nullopt;
  if (stat[comm_end + 1] != ' ') return std::nullopt;
  std::string_view rest = stat.substr(comm_end + 2);
  ProcessStatus status;
  status.state = rest[0];
  rest.remove_prefix(1);
  if (rest.empty() || rest[0] != ' ') return std::nullopt;
  rest.remove_prefix(1);
  pid_t group = 0;
  if (!take_number(rest, status.parent) || !take_number(rest, group) || !take_number(rest, status.session))
    return std::nullopt;
  return status;
}

std::optional<std::string> read_link(const std::string& path) {
  // readlink does not say whether it cut the link short, so a buffer that it
  // filled completely is retried twice as large.
  for (std::string buffer(256, '\0');; buffer.resize(buffer.size() * 2)) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
  }
}

std::optional<ProcessStatus> read_process_status(pid_t pid) {
  const auto stat = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  return parse_process_status(*stat);
}

std::vector<pid_t> list_process_ids() { return numeric_entries("/proc"); }

std::size_t count_threads(pid_t pid) { return numeric_entries("/proc/" + std::to_string(pid) + "/task").size(); }

}  // namespace orvane::platform::posix
