#include "shell/user_log.h"

#include <memory>
#include <optional>

#include "platform/diagnostics.h"
#include "platform/log_file.h"
#include "platform/log_rotation.h"
#include "platform/named_lock.h"
#include "shell/log_writer.h"

namespace orvane {
namespace {

// Held while the log is rotated and opened, by every Shell of the user.
constexpr const char* LOG_LOCK = "orvane-log";

struct OpenedLog {
  platform::LogFile file;
  std::optional<platform::SystemError> rotation_failure;
};

// Under the lock, two Shells that start at once move the full log aside
// once, and never the fresh one the first of them has just made. Without
// the lock (its directory unusable), each still rotates and opens.
platform::Result<OpenedLog> open_rotated(const std::filesystem::path& path) {
  const auto lock = platform::wait_for_named_lock(LOG_LOCK);
  auto rotation_failure = platform::rotate_log(path, LOG_FILE_CAP);
  auto file = platform::open_log_file(path);
  if (!file) return file.error();
  return OpenedLog{std::move(*file), std::move(rotation_failure)};
}

}  // namespace

void start_user_log() {
  // Before any descriptor is opened: the first one would take a closed stream's place.
  const auto silent = platform::silent_standard_streams();
  auto path = platform::user_log_path();
  if (!path) return log_line(NO_LOG_FILE_LINE, path.error().describe());
  auto opened = open_rotated(*path);
  if (!opened) return log_line(NO_LOG_FILE_LINE, opened.error().describe());
  auto file = std::make_shared<platform::LogFile>(std::move(opened->file));
  auto writer = LogWriter::start([file](std::string_view text) { return file->append(text); });
  if (!writer) return log_line(NO_LOG_FILE_LINE, "failed to spawn thread");
  file->stand_in_for(silent);
  platform::set_diagnostic_copy(std::move(writer), file->is_standard_error());
  if (opened->rotation_failure) log_line(LOG_NOT_ROTATED_LINE, opened->rotation_failure->describe());
}

}  // namespace orvane
