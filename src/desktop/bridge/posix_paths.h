// Path arithmetic on "/"-separated text, touching no file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::desktop::bridge::posix_paths {

// The last segment, trailing separators ignored; `suffix` is cut off the end
// unless it is the whole segment ("/a/b.txt", ".txt" gives "b").
std::string basename(std::string_view path, std::string_view suffix = {});

// Everything before the last segment: "/" for a root child, "." for a bare name.
std::string dirname(std::string_view path);

// The last segment's extension from its last '.', or "" when it has none or
// only a leading one (".profile").
std::string extname(std::string_view path);

// True when `path` starts with "/".
bool is_absolute(std::string_view path);

// Without "." segments, empty segments and the ".." that cancel a name; ".."
// above the root is dropped. A trailing separator is kept; "" becomes ".".
std::string normalize(std::string_view path);

// The non-empty parts joined with "/" and normalized; "." when none.
std::string join(const std::vector<std::string>& parts);

}  // namespace orvane::desktop::bridge::posix_paths
