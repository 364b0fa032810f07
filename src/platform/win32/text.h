// UTF-8 (our strings) to and from UTF-16 (the Windows API's strings).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform::win32 {

// The UTF-16 form of `text`; nothing when `text` is not valid UTF-8.
std::optional<std::wstring> widen(std::string_view text);

// The UTF-8 form of `text`, each lone surrogate becoming U+FFFD.
std::string narrow(std::wstring_view text);

// The UTF-8 form of `text`, each lone surrogate written as the three bytes
// UTF-8 would give its code point: not valid UTF-8, but nothing is lost.
std::string narrow_keeping_surrogates(std::wstring_view text);

// True when `text` is valid UTF-16: every surrogate is part of a pair.
bool is_valid_utf16(std::wstring_view text);

}  // namespace orvane::platform::win32
