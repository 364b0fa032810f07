#include "shell/base64.h"

#include <cstdint>

namespace orvane {

std::string base64(std::string_view bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t taken = bytes.size() - at < 3 ? bytes.size() - at : 3;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i)
      group = (group << 8) | (i < taken ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    // Three bytes make four digits; a short last group pads the digits it lacks.
    for (std::size_t i = 0; i < 4; ++i) text += i <= taken ? digits[(group >> (18 - 6 * i)) & 0x3f] : '=';
  }
  return text;
}

}  // namespace orvane
