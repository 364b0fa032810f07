// UTF-8: the validity test for environment values, and lossy decoding of tool output.
#pragma once

#include <string>
#include <string_view>

namespace orvane::platform {

// True when `text` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Decodes `text` into code points, each ill-formed sequence becoming one U+FFFD,
// the way a web browser does; an ASCII byte is never swallowed by an error.
std::u32string decode_utf8_lossy(std::string_view text);

}  // namespace orvane::platform
