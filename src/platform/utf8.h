// UTF-8: the validity test for environment values, lossy decoding of tool
// output, and the sequence-by-sequence reading both are made of.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform {

// One UTF-8 sequence at the start of a text.
struct Utf8Sequence {
  std::optional<char32_t> code_point;  // nothing when the sequence is ill-formed
  std::size_t length;                  // bytes it takes; at least 1
};

// The sequence that starts `text`, which must not be empty; an ill-formed one
// takes its longest valid prefix (at least one byte), so that an ASCII byte
// is never swallowed by an error.
Utf8Sequence first_utf8_sequence(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Decodes `text` into code points, each ill-formed sequence becoming one U+FFFD,
// the way a web browser does; an ASCII byte is never swallowed by an error.
std::u32string decode_utf8_lossy(std::string_view text);

}  // namespace orvane::platform
