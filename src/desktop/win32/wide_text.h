// Our UTF-8 text as the wide strings of the Windows API and back: the one
// place where the Windows backend converts between the two.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::desktop::win32 {

// The UTF-16 form of `text`, each invalid UTF-8 sequence becoming U+FFFD: for
// text shown to the user, where a damaged character must not lose the rest.
std::wstring to_wide(std::string_view text);

// The UTF-16 form of `text`; nothing when `text` is not valid UTF-8, for text
// that must arrive exactly as given (an address to open, a folder name).
std::optional<std::wstring> to_wide_exact(std::string_view text);

// The UTF-8 form of `text`, each lone surrogate becoming U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace orvane::desktop::win32
