#include "engine/engine_group.h"

#include <cstdint>
#include <string_view>

namespace orvane {
namespace {

// FNV-1a, 64 bits: a fixed function of the text, so that a later Shell (a
// later version too) finds the group that an earlier one started.
std::uint64_t text_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hex_digits(std::uint64_t value) {
  std::string digits(16, '0');
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, value >>= 4)
    *digit = "0123456789abcdef"[value & 0xF];
  return digits;
}

}  // namespace

std::string engine_group_name(const std::filesystem::path& engine_dir, const FileNaming& naming) {
  return "orvane-engine-" + hex_digits(text_hash(comparable(engine_dir, naming)));
}

std::string engine_group(const EnginePaths& paths) {
  return engine_group_name(canonical_path(paths.engine_dir).value_or(paths.engine_dir));
}

}  // namespace orvane
