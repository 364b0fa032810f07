// ASCII character tests for URL parts, independent of the C locale.
#pragma once

#include <string>
#include <string_view>

namespace orvane::desktop::bridge {

inline bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alnum(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }

// `text` with A-Z lowered and every other byte kept.
inline std::string to_ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// True for a URL scheme: a letter, then letters, digits, '+', '-' or '.'.
inline bool is_url_scheme(std::string_view text) {
  if (text.empty() || !is_ascii_alpha(text.front())) return false;
  for (const char c : text)
    if (!is_ascii_alnum(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

}  // namespace orvane::desktop::bridge
