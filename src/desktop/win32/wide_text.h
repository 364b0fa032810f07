// Our UTF-8 text as the wide strings of the Windows API, for text shown to
// the user, where a damaged character must not lose the rest.
#pragma once

#include <string>
#include <string_view>

namespace orvane::desktop::win32 {

// The UTF-16 form of `text`, each invalid UTF-8 sequence becoming U+FFFD.
std::wstring to_wide(std::string_view text);

// The UTF-8 form of `text`, each lone surrogate becoming U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace orvane::desktop::win32
