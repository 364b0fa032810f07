// The user's log file: appended to by every Shell of the user, and by the
// processes that inherit it as a standard stream, each write whole at its end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/error.h"

namespace orvane::platform {

// Our standard output and error, by which of them something concerns.
struct StandardStreams {
  bool output = false;
  bool error = false;
};

// Which of our standard output and error go nowhere: none at all (a Windows
// program without a console), a closed descriptor, or one no write can go to.
StandardStreams silent_standard_streams();

// True when our standard error went nowhere and a log file stands in for it,
// so that nobody reads it as it is written.
bool log_file_stands_in_for_standard_error();

class LogFile {
 public:
  struct Native;  // the OS's handle, defined by each platform

  explicit LogFile(std::unique_ptr<Native> native);
  LogFile(LogFile&&) noexcept;
  LogFile& operator=(LogFile&&) noexcept;
  ~LogFile();

  // Appends `text` in one write, at the end of the file whoever else writes
  // to it; why not, when it failed (operation "write {path}").
  std::optional<SystemError> append(std::string_view text);

  // Makes the file our standard output and error where `streams` says, so
  // that whatever we start later inherits it there.
  void stand_in_for(StandardStreams streams);

  // True when our standard error writes into this very file.
  bool is_standard_error() const;

 private:
  std::unique_ptr<Native> native_;
};

// Where the user's log file lives: orvane.log in the system's place for a
// user's own state; why there is none when it cannot be told.
Result<std::filesystem::path> user_log_path();

// Opens `path` for appending, creating it and its missing directories
// private to the user; why not (operation "open {path}").
Result<LogFile> open_log_file(const std::filesystem::path& path);

}  // namespace orvane::platform
