#include "platform/printable_text.h"

#include "platform/utf8.h"

namespace orvane::platform {
namespace {

// What a terminal or a log viewer may act on rather than show: a line feed
// would start a line of its own, an escape would start a terminal command.
bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0x2028 ||
         code_point == 0x2029;
}

void append_as_bytes(std::string& out, std::string_view bytes) {
  static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
  for (const unsigned char byte : bytes) {
    out += "\\x";
    out += HEX_DIGITS[byte >> 4];
    out += HEX_DIGITS[byte & 0xF];
  }
}

}  // namespace

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Sequence next = first_utf8_sequence(text);
    const std::string_view bytes = text.substr(0, next.length);
    if (next.code_point && !is_control(*next.code_point))
      out += bytes;
    else
      append_as_bytes(out, bytes);
    text.remove_prefix(next.length);
  }
  return out;
}

}  // namespace orvane::platform
