// The one rule for outside text in a diagnostic line: whatever could end the
// line, move the cursor or is not text at all is written as the bytes it is.
#pragma once

#include <string>
#include <string_view>

namespace orvane::platform {

// `text` with every byte of a control character (C0, DEL, C1, the line and
// paragraph separators) or of an ill-formed UTF-8 sequence written as \xHH;
// all else, UTF-8 and backslashes included, kept byte for byte.
std::string printable_text(std::string_view text);

}  // namespace orvane::platform
