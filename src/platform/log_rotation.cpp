// The OS-independent rotation: a size, a rename and a removal, as the
// standard library has them.
#include "platform/log_rotation.h"

#include <random>
#include <system_error>

#include "platform/environment.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

SystemError failure(const std::string& operation, const std::error_code& error) {
  return SystemError{operation, error.value(), error.message()};
}

// Windows refuses to replace a file that another process holds open (an
// Engine that outlived the Shell it inherited the file from), but lets it be
// renamed and deleted: it goes once its last holder closes it. So the older
// log moves to a name of its own first, which nothing else will want.
std::optional<SystemError> remove_older(const fs::path& rotated) {
  std::error_code error;
  if (!fs::exists(rotated, error)) return std::nullopt;
  auto doomed = rotated;
  doomed += ".old-" + std::to_string(std::random_device{}());
  fs::rename(rotated, doomed, error);
  if (error) return failure("rename " + path_text(rotated) + " to " + path_text(doomed), error);
  fs::remove(doomed, error);
  if (error) return failure("remove " + path_text(doomed), error);
  return std::nullopt;
}

}  // namespace

fs::path rotated_log_path(const fs::path& path) {
  auto rotated = path;
  rotated += ".1";
  return rotated;
}

std::optional<SystemError> rotate_log(const fs::path& path, std::uintmax_t cap) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error == std::errc::no_such_file_or_directory) return std::nullopt;
  if (error) return failure("read the size of " + path_text(path), error);
  if (size <= cap) return std::nullopt;
  const auto rotated = rotated_log_path(path);
  if (auto failed = remove_older(rotated)) return failed;
  fs::rename(path, rotated, error);
  if (error) return failure("rename " + path_text(path) + " to " + path_text(rotated), error);
  return std::nullopt;
}

}  // namespace orvane::platform
