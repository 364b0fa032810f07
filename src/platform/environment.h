// What the process knows about its surroundings: environment, own location, files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane::platform {

// The variable's value exactly as stored, valid Unicode or not; nothing when it is unset.
std::optional<std::filesystem::path> environment_path(const char* name);

// True when the path is valid Unicode text: valid UTF-8 here, UTF-16 without
// lone surrogates on Windows.
bool is_valid_unicode(const std::filesystem::path& path);

// The path of our own executable file, if the OS can tell it.
std::optional<std::filesystem::path> executable_path();

// The current working directory, if the OS can tell it.
std::optional<std::filesystem::path> current_directory();

// True when the path's metadata can be read, links followed; a directory counts.
bool path_exists(const std::filesystem::path& path);

// The path as UTF-8 text, for diagnostics.
std::string path_text(const std::filesystem::path& path);

// The path for a diagnostic line, nothing lost: its bytes here; on Windows
// UTF-8 in which a lone surrogate keeps the three bytes of its code point,
// which the line's escaping then shows (printable_text).
std::string path_log_text(const std::filesystem::path& path);

}  // namespace orvane::platform
