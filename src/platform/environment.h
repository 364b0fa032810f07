// What the process knows about its surroundings: environment, own location, files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvane::platform {

// The variable's value, or nothing when it is unset or not valid Unicode
// (valid UTF-8 here, UTF-16 without lone surrogates on Windows).
std::optional<std::filesystem::path> environment_path(const char* name);

// The path of our own executable file, if the OS can tell it.
std::optional<std::filesystem::path> executable_path();

// The current working directory, if the OS can tell it.
std::optional<std::filesystem::path> current_directory();

// True when the path's metadata can be read, links followed; a directory counts.
bool path_exists(const std::filesystem::path& path);

// The path as UTF-8 text, for diagnostics.
std::string path_text(const std::filesystem::path& path);

}  // namespace orvane::platform
