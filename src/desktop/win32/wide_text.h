// Our UTF-8 text as the wide strings of the Windows API, for text shown to
// the user, where a damaged character must not lose the rest.
#pragma once

#include <string>
#include <string_view>

namespace orvane::desktop::win32 {

// The UTF-16 form of `text`, each invalid UTF-8 sequence becoming U+FFFD.
std::wstring to_wide(std::string_view text);

}  // namespace orvane::desktop::win32
