// The time of day where the user is, for the timestamps of the log file.
#pragma once

#include <ctime>

namespace orvane::platform {

// `time` in this machine's local time zone; all fields zero when it cannot be told.
std::tm local_time(std::time_t time);

}  // namespace orvane::platform
