// The health rule looks for " 200" in the raw bytes; the rule itself speaks of
// the text decoded as UTF-8 with replacement characters. The two must agree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/probes.h"
#include "platform/utf8.h"

namespace {

std::string encode_utf8(const std::u32string& text) {
  std::string bytes;
  for (const char32_t c : text) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const std::string decoded = encode_utf8(orvane::platform::decode_utf8_lossy(reply));
  const bool by_bytes = orvane::health_reply_ok(reply);
  const bool by_text = reply.size() >= 13 && decoded.find(" 200") != std::string::npos;
  if (by_bytes != by_text) std::abort();
  return 0;
}
