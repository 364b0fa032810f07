/*
 * A URL is in scope when one wildcard pattern covers the whole of it. is_in_url_scope turns away
 * unfit text first, then tries the patterns until one fits. matches_url_pattern lowers the scheme
 * on both sides, and matches_wildcard compares the rest exactly, so host and path stay
 * case-sensitive.
 */
#include "desktop/bridge/url_scope.h"

#include <algorithm>

#include "desktop/bridge/ascii.h"

namespace orvane::desktop::bridge {
namespace {

// `text` with its scheme lowered, when it starts with one.
std::string with_lower_scheme(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || !is_url_scheme(text.substr(0, colon))) return std::string(text);
  return to_ascii_lower(text.substr(0, colon)) + std::string(text.substr(colon));
}

// Wildcard matching without recursion: on a mismatch, the last '*' takes one
// more character. Quadratic at worst, for a bounded request.
bool matches_wildcard(std::string_view text, std::string_view pattern) {
  std::size_t t = 0, p = 0, star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // With "a*bd" and "abcbd", 'b' fits but 'd' meets 'c'; the '*' then takes "b", next "bc",
      // and the remaining "bd" fits.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool has_space_or_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Where char is signed, bytes from 0x80 up would be negative without the cast and count as
    // control characters.
    return byte <= 0x20 || byte == 0x7F;
  });
}

}  // namespace

bool matches_url_pattern(std::string_view url, std::string_view pattern) {
  return matches_wildcard(with_lower_scheme(url), with_lower_scheme(pattern));
}

bool is_in_url_scope(std::string_view url, const std::vector<std::string>& scope) {
  // Tested before the patterns, so even "*" admits no such URL.
  if (url.empty() || has_space_or_control(url)) return false;
  return std::any_of(scope.begin(), scope.end(),
                     [url](const std::string& pattern) { return matches_url_pattern(url, pattern); });
}

}  // namespace orvane::desktop::bridge
