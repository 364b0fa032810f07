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

// True when `text` is valid UTF-16: every surrogate is part of a pair.
bool is_valid_utf16(std::wstring_view text);

}  // namespace orvane::platform::win32
