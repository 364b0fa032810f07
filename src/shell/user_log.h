// The user's log file, opened before anything else of a run.
#pragma once

#include <cstdint>

namespace orvane {

// Past this size the log becomes orvane.log.1 at start-up, so that the two
// stay near twice the cap, plus one run's worth.
inline constexpr std::uintmax_t LOG_FILE_CAP = 1024 * 1024;

// The line standard error gets when the run goes on without a log file.
inline constexpr const char* NO_LOG_FILE_LINE = "[shell] no log file: ";
// The line for a full log that could not be moved aside; it is appended to as it is.
inline constexpr const char* LOG_NOT_ROTATED_LINE = "[shell] log file not rotated: ";

// Opens the user's log file, first moving one over LOG_FILE_CAP aside; makes
// it our standard output and error where those go nowhere, so that the
// Engine and the update script, which inherit them, write there too; and
// copies every later diagnostic line into it, timestamped. Call it before
// any thread or process starts. A log that cannot be opened costs one line
// on standard error, and the run goes on without it.
void start_user_log();

}  // namespace orvane
