/*
 * Looks up paths through the C library, /proc and system calls, and reports failure as an empty
 * optional or false, without the error code.
 */
#include "platform/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/posix/proc.h"
#include "platform/utf8.h"

namespace orvane::platform {
namespace {

constexpr std::size_t FIRST_BUFFER_SIZE = 256;

}  // namespace

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  // A variable that is set but empty yields an empty path, not nothing.
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

bool is_valid_unicode(const std::filesystem::path& path) { return is_valid_utf8(path.native()); }

std::optional<std::filesystem::path> executable_path() {
  auto link = posix::read_link("/proc/self/exe");
  if (!link) return std::nullopt;
  return std::filesystem::path(std::move(*link));
}

std::optional<std::filesystem::path> current_directory() {
  // The buffer doubles while getcwd says ERANGE: a 300-byte path fails at 256 and fits at 512.
  for (std::string buffer(FIRST_BUFFER_SIZE, '\0');; buffer.resize(buffer.size() * 2)) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // Drops the unused bytes after getcwd's NUL, which would otherwise become part of the path.
      buffer.resize(buffer.find('\0'));
      return std::filesystem::path(std::move(buffer));
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

bool path_exists(const std::filesystem::path& path) {
  struct stat info {};
  // stat follows symbolic links, so a dangling link counts as absent.
  return ::stat(path.c_str(), &info) == 0;
}

std::string path_text(const std::filesystem::path& path) { return path.native(); }

std::string path_log_text(const std::filesystem::path& path) { return path.native(); }

}  // namespace orvane::platform
