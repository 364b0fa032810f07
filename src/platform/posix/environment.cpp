#include "platform/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/utf8.h"

namespace orvane::platform {
namespace {

constexpr std::size_t FIRST_BUFFER_SIZE = 256;

}  // namespace

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> executable_path() {
  // readlink does not say whether it cut the link short, so a buffer that it
  // filled completely is retried twice as large.
  for (std::string buffer(FIRST_BUFFER_SIZE, '\0');; buffer.resize(buffer.size() * 2)) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return std::filesystem::path(std::move(buffer));
    }
  }
}

std::optional<std::filesystem::path> current_directory() {
  for (std::string buffer(FIRST_BUFFER_SIZE, '\0');; buffer.resize(buffer.size() * 2)) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(buffer.find('\0'));
      return std::filesystem::path(std::move(buffer));
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

bool path_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string path_text(const std::filesystem::path& path) { return path.native(); }

}  // namespace orvane::platform
