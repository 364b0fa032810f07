#include "platform/posix/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/posix/system_error.h"

namespace orvane::platform::posix {
namespace {

bool is_executable_file(const std::filesystem::path& candidate) {
  struct stat info {};
  return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0;
}

// Our own directory, then the absolute PATH entries. Empty and relative
// entries are skipped: they would make the result depend on the current
// directory, where anyone may have placed a file of that name.
std::vector<std::filesystem::path> search_directories() {
  std::vector<std::filesystem::path> directories;
  if (const auto own = executable_path()) directories.push_back(own->parent_path());
  const char* path_variable = std::getenv("PATH");
  std::string_view entries = path_variable ? path_variable : "";
  while (!entries.empty()) {
    const auto colon = entries.find(':');
    const auto entry = entries.substr(0, colon);
    if (entry.starts_with('/')) directories.emplace_back(entry);
    entries.remove_prefix(colon == std::string_view::npos ? entries.size() : colon + 1);
  }
  return directories;
}

}  // namespace

Result<std::filesystem::path> find_program(const std::filesystem::path& program) {
  const std::string& name = program.native();
  if (name.find('/') != std::string::npos) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(program, error);
    if (error) return system_error("spawn " + name, error.value());
    return absolute;
  }
  if (!name.empty()) {
    for (const auto& directory : search_directories()) {
      auto candidate = directory / program;
      if (is_executable_file(candidate)) return candidate;
    }
  }
  return SystemError{"spawn " + name, ENOENT, "not found in the program's directory or on PATH"};
}

}  // namespace orvane::platform::posix
