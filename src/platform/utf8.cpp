/*
 * Reads UTF-8 one sequence at a time: the lead byte fixes the length, then each further byte is
 * checked and adds six bits. Validation and lossy decoding both loop over that one reader,
 * advancing by the length it reports until the text is empty.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace orvane::platform {
namespace {

constexpr char32_t REPLACEMENT = U'\uFFFD';

// The allowed range of the second byte depends on the first, which is what
// rules out overlongs, surrogates and values past U+10FFFF.
bool second_byte_allowed(std::uint8_t lead, std::uint8_t byte) {
  if (lead == 0xE0) return byte >= 0xA0 && byte <= 0xBF;
  if (lead == 0xED) return byte >= 0x80 && byte <= 0x9F;
  if (lead == 0xF0) return byte >= 0x90 && byte <= 0xBF;
  if (lead == 0xF4) return byte >= 0x80 && byte <= 0x8F;
  return byte >= 0x80 && byte <= 0xBF;
}

std::size_t sequence_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // No sequence starts with a continuation byte (80 to BF), with C0 or C1 (overlong only) or with
  // F5 and above (past U+10FFFF).
  return 0;
}

}  // namespace

Utf8Sequence first_utf8_sequence(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  const std::size_t length = sequence_length(lead);
  if (length == 1) return {lead, 1};
  if (length == 0) return {std::nullopt, 1};
  // Keeps the lead's payload bits: for E2 82 AC the mask is 0x0F, and the value grows from 0x2 to
  // 0x82 to 0x20AC.
  char32_t code_point = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return {std::nullopt, i};
    const auto byte = static_cast<std::uint8_t>(text[i]);
    const bool allowed = i == 1 ? second_byte_allowed(lead, byte) : (byte & 0xC0) == 0x80;
    // The offending byte is left for the next call: E2 82 41 gives an error of length 2, then "A".
    if (!allowed) return {std::nullopt, i};
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return {code_point, length};
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Sequence next = first_utf8_sequence(text);
    if (!next.code_point) return false;
    text.remove_prefix(next.length);
  }
  return true;
}

std::u32string decode_utf8_lossy(std::string_view text) {
  std::u32string decoded;
  // Enough for any input, as each code point takes at least one byte.
  decoded.reserve(text.size());
  while (!text.empty()) {
    const Utf8Sequence next = first_utf8_sequence(text);
    decoded += next.code_point.value_or(REPLACEMENT);
    text.remove_prefix(next.length);
  }
  return decoded;
}

}  // namespace orvane::platform
