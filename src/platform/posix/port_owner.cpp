#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <set>
#include <string_view>
#include <vector>

#include "platform/posix/proc.h"
#include "platform/process.h"

namespace orvane::platform {
namespace {

using Inodes = std::set<unsigned long>;

constexpr std::string_view LISTEN_STATE = "0A";

std::vector<std::string_view> split_fields(std::string_view row) {
  std::vector<std::string_view> fields;
  while (true) {
    const auto start = row.find_first_not_of(" \t");
    if (start == std::string_view::npos) return fields;
    row.remove_prefix(start);
    const auto end = row.find_first_of(" \t");
    fields.push_back(row.substr(0, end));
    row.remove_prefix(end == std::string_view::npos ? row.size() : end);
  }
}

template <class Number>
std::optional<Number> parse_number(std::string_view text, int base) {
  Number value{};
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The socket inode of a /proc/net/tcp{,6} row that listens on `port`:
// "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...".
std::optional<unsigned long> listening_inode(std::string_view row, std::uint16_t port) {
  const auto fields = split_fields(row);
  if (fields.size() < 10 || fields[3] != LISTEN_STATE) return std::nullopt;
  const auto colon = fields[1].rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  if (parse_number<std::uint16_t>(fields[1].substr(colon + 1), 16) != port) return std::nullopt;
  const auto inode = parse_number<unsigned long>(fields[9], 10);
  if (!inode || *inode == 0) return std::nullopt;
  return inode;
}

Inodes listening_inodes(std::uint16_t port) {
  Inodes inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    const auto content = posix::read_small_file(table);
    if (!content) continue;
    std::string_view rows = *content;
    while (!rows.empty()) {
      const auto end = rows.find('\n');
      if (const auto inode = listening_inode(rows.substr(0, end), port)) inodes.insert(*inode);
      rows.remove_prefix(end == std::string_view::npos ? rows.size() : end + 1);
    }
  }
  return inodes;
}

// The inode of a descriptor link "socket:[INODE]"; nothing for any other link.
std::optional<unsigned long> socket_inode(std::string_view link) {
  constexpr std::string_view prefix = "socket:[";
  if (!link.starts_with(prefix) || !link.ends_with(']')) return std::nullopt;
  return parse_number<unsigned long>(link.substr(prefix.size(), link.size() - prefix.size() - 1), 10);
}

// Processes may end while we look: every failure just means "not this one".
bool holds_any_socket(pid_t pid, const Inodes& inodes) {
  DIR* descriptors = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (descriptors == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(descriptors);
    if (entry == nullptr) break;
    char link[64];  // "socket:[" + 20 digits + "]" fits; longer links are no sockets
    const ssize_t length = ::readlinkat(::dirfd(descriptors), entry->d_name, link, sizeof link);
    if (length <= 0) continue;
    const auto inode = socket_inode(std::string_view(link, static_cast<std::size_t>(length)));
    found = inode && inodes.contains(*inode);
  }
  ::closedir(descriptors);
  return found;
}

}  // namespace

std::optional<std::uint32_t> listening_process(std::uint16_t port) {
  const Inodes inodes = listening_inodes(port);
  if (inodes.empty()) return std::nullopt;
  for (const pid_t pid : posix::list_process_ids()) {
    if (holds_any_socket(pid, inodes)) return static_cast<std::uint32_t>(pid);
  }
  return std::nullopt;
}

}  // namespace orvane::platform
