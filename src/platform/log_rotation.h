// Moving a full log file aside, so that a user's logs stay near twice its cap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/error.h"

namespace orvane::platform {

// `path` with ".1" added: where a full log goes.
std::filesystem::path rotated_log_path(const std::filesystem::path& path);

// Renames `path` to its rotated path, replacing a file there, when it holds
// more than `cap` bytes; why not, when that failed. A missing file is no
// failure: it is made when the log opens.
std::optional<SystemError> rotate_log(const std::filesystem::path& path, std::uintmax_t cap);

}  // namespace orvane::platform
