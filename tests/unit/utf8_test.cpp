/*
 * Runs one table of byte strings through both is_valid_utf8 and decode_utf8_lossy. Each row states
 * validity and decoded text separately, because a decoded U+FFFD does not prove bad input: the
 * bytes EF BF BD are valid and decode to it.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace orvane::platform {
namespace {

using namespace std::string_view_literals;

constexpr char32_t R = U'\uFFFD';

struct Utf8Case {
  std::string_view name;
  // Written with the sv suffix so that the length comes from the literal; "a\0b" keeps its 3 bytes
  // instead of ending at the NUL.
  std::string_view bytes;
  bool valid;
  std::u32string decoded;
};

std::string hex(std::string_view bytes) {
  std::string text;
  // Read as unsigned, or a byte from 80 up could turn negative and print as FFFFFFC3 instead of
  // C3.
  for (const unsigned char byte : bytes) {
    // Two digits, a space and the closing NUL.
    char part[4];
    std::snprintf(part, sizeof part, "%02X ", byte);
    text += part;
  }
  return text;
}

// A cut-off sequence gives one R for as many bytes as could still begin a character, so F0 9F 98
// gives one. A byte that cannot follow starts afresh: ED allows only 80 to 9F next, so ED A0 80
// gives three. Literals such as "\xC3" "A" are split because a hex escape would swallow the A.
const Utf8Case CASES[] = {
    {"empty", ""sv, true, U""},
    {"ascii with a NUL", "a\0b"sv, true, std::u32string(U"a\0b", 3)},
    {"two bytes", "\xC3\xA9"sv, true, U"\u00E9"},
    {"three bytes", "\xE6\x98\x9F"sv, true, U"\u661F"},
    {"four bytes", "\xF0\x9F\x98\x80"sv, true, U"\U0001F600"},
    {"last before surrogates", "\xED\x9F\xBF"sv, true, U"\uD7FF"},
    {"first after surrogates", "\xEE\x80\x80"sv, true, U"\uE000"},
    {"highest code point", "\xF4\x8F\xBF\xBF"sv, true, U"\U0010FFFF"},
    {"replacement character itself", "\xEF\xBF\xBD"sv, true, {R}},
    {"overlong two-byte slash", "\xC0\xAF"sv, false, {R, R}},
    {"overlong three-byte slash", "\xE0\x80\xAF"sv, false, {R, R, R}},
    {"overlong four-byte slash", "\xF0\x80\x80\xAF"sv, false, {R, R, R, R}},
    {"high surrogate", "\xED\xA0\x80"sv, false, {R, R, R}},
    {"low surrogate", "\xED\xBF\xBF"sv, false, {R, R, R}},
    {"just past U+10FFFF", "\xF4\x90\x80\x80"sv, false, {R, R, R, R}},
    {"lead byte F5", "\xF5\x80\x80\x80"sv, false, {R, R, R, R}},
    {"bytes FE and FF", "\xFE\xFF"sv, false, {R, R}},
    {"lone continuation bytes", "\x80\xBF"sv, false, {R, R}},
    {"truncated two-byte at end", "\xC3"sv, false, {R}},
    {"truncated three-byte is one maximal subpart", "\xE6\x98"sv, false, {R}},
    {"truncated four-byte is one maximal subpart", "\xF0\x9F\x98"sv, false, {R}},
    {"truncated then a valid character", "\xF0\x9F\x98\xC3\xA9"sv, false, {R, U'\u00E9'}},
    {"ascii after a lead byte is kept",
     "\xC3"
     "A"sv,
     false,
     {R, U'A'}},
    {"ascii after a partial sequence is kept",
     "\xF0\x9F"
     "AB"sv,
     false,
     {R, U'A', U'B'}},
    {"newline inside a sequence is kept", "\xE6\n\x98"sv, false, {R, U'\n', R}},
    {"mixed sample",
     "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64"sv,
     false,
     {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
};

TEST(Utf8, ValidityAndLossyDecodingAgreeOnEveryCase) {
  for (const auto& test : CASES) {
    SCOPED_TRACE(std::string(test.name) + ": " + hex(test.bytes));
    EXPECT_EQ(is_valid_utf8(test.bytes), test.valid);
    EXPECT_EQ(decode_utf8_lossy(test.bytes), test.decoded);
  }
}

}  // namespace
}  // namespace orvane::platform
