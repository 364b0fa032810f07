// Which URLs a page may have opened: wildcard patterns such as "https://*".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::desktop::bridge {

// True when `url` matches `pattern`, where '*' stands for any run of characters
// and the scheme (before the first ':') compares case-insensitively.
bool matches_url_pattern(std::string_view url, std::string_view pattern);

// True when `url` matches one of `scope`. Never for a URL holding spaces or
// control characters, which no well-formed URL has.
bool is_in_url_scope(std::string_view url, const std::vector<std::string>& scope);

}  // namespace orvane::desktop::bridge
