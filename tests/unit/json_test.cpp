/*
 * Checks the bridge's JSON reader and writer, each alone and then against each other. Tables of
 * accepted and refused texts drive parse_json, which gives no value for a text it refuses, and a
 * third table drives to_json_text. The accepted values are used again for a round trip through
 * both functions. Whatever bytes a string holds, the writer must produce valid UTF-8 that the
 * reader takes back.
 */
#include "desktop/bridge/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace orvane::desktop::bridge {
namespace {

using namespace std::string_view_literals;

// The nesting limit given to each parse_json call here; the depth test works at exactly this limit
// and one beyond it.
constexpr int DEPTH = 32;

struct ParseCase {
  std::string_view name;
  std::string_view text;
  Json expected;
};

// A std::string with an explicit length is needed for the escaped NUL, because a plain literal
// would end at the zero byte.
const ParseCase ACCEPTED[] = {
    {"null", "null", nullptr},
    {"true with whitespace", " \t\r\ntrue\n", true},
    {"false", "false", false},
    {"zero", "0", 0},
    {"negative zero", "-0", -0.0},
    {"integer", "-123", -123},
    {"fraction and exponent", "1.5e2", 150},
    {"capital exponent with sign", "25E-1", 2.5},
    {"largest safe integer", "9007199254740991", std::int64_t{9007199254740991}},
    {"plain string", R"("abc")", "abc"},
    {"every simple escape", R"("\" \\ \/ \b \f \n \r \t")", "\" \\ / \b \f \n \r \t"},
    {"unicode escape", R"("\u00e9\u661F")", "\u00e9\u661f"},
    {"surrogate pair", R"("\ud83d\ude00")", "\U0001F600"},
    {"escaped NUL", R"("a\u0000b")", std::string("a\0b", 3)},
    {"raw UTF-8", "\"星禾\"", "星禾"},
    {"DEL is not a control character here", "\"\x7F\"", "\x7F"},
    {"empty array", "[ ]", Json::Array{}},
    {"empty object", "{ }", Json::Object{}},
    {"nested", R"({"a":[1,{"b":null}],"c":"d"})",
     Json::Object{{"a", Json::Array{1, Json::Object{{"b", nullptr}}}}, {"c", "d"}}},
};

// `expected` is not looked at for these, so nullptr only fills the field. The "\0"sv literal keeps
// its one byte; without the suffix the view would be empty and repeat the first case.
const ParseCase REFUSED[] = {
    {"empty", "", nullptr},
    {"whitespace only", " \n", nullptr},
    {"leading zero", "01", nullptr},
    {"bare fraction", ".5", nullptr},
    {"trailing dot", "1.", nullptr},
    {"plus sign", "+1", nullptr},
    {"minus alone", "-", nullptr},
    {"exponent without digits", "1e", nullptr},
    {"beyond a double", "1e400", nullptr},
    {"hex", "0x10", nullptr},
    {"NaN", "NaN", nullptr},
    {"Infinity", "Infinity", nullptr},
    {"truncated literal", "tru", nullptr},
    {"capital literal", "True", nullptr},
    {"single quotes", "'a'", nullptr},
    {"unterminated string", R"("abc)", nullptr},
    {"raw newline in string", "\"a\nb\"", nullptr},
    {"raw tab in string", "\"a\tb\"", nullptr},
    {"unknown escape", R"("\x41")", nullptr},
    {"short unicode escape", R"("\u12")", nullptr},
    {"non-hex unicode escape", R"("\u12G4")", nullptr},
    {"lone high surrogate", R"("\ud800")", nullptr},
    {"lone low surrogate", R"("\udc00")", nullptr},
    {"high surrogate then letter", R"("\ud800\u0041")", nullptr},
    {"ill-formed UTF-8 in string", "\"\xC3\"", nullptr},
    {"overlong UTF-8", "\"\xC0\xAF\"", nullptr},
    {"UTF-8 surrogate", "\"\xED\xA0\x80\"", nullptr},
    {"byte order mark", "\xEF\xBB\xBFnull", nullptr},
    {"NUL byte", "\0"sv, nullptr},
    {"trailing comma in array", "[1,]", nullptr},
    {"missing comma", "[1 2]", nullptr},
    {"unclosed array", "[1", nullptr},
    {"trailing comma in object", R"({"a":1,})", nullptr},
    {"unquoted name", "{a:1}", nullptr},
    {"missing colon", R"({"a" 1})", nullptr},
    {"non-string name", "{1:1}", nullptr},
    {"duplicate name", R"({"a":1,"a":2})", nullptr},
    {"two values", "1 2", nullptr},
    {"trailing garbage", "{} x", nullptr},
    {"comment", "[1] // no", nullptr},
};

TEST(JsonParse, AcceptsWellFormedText) {
  for (const auto& test : ACCEPTED) {
    SCOPED_TRACE(test.name);
    const auto parsed = parse_json(test.text, DEPTH);
    // Ends the test here if the text was refused, because the next line reads the value.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, test.expected);
  }
}

TEST(JsonParse, RefusesEverythingElse) {
  for (const auto& test : REFUSED) {
    SCOPED_TRACE(test.name);
    EXPECT_FALSE(parse_json(test.text, DEPTH).has_value());
  }
}

// A depth of 2 gives "[[]]".
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Objects and arrays count alike: 32 arrays pass, 33 do not, and 32 arrays inside one object are
// 33 levels and are refused too.
TEST(JsonParse, LimitsNestingDepth) {
  EXPECT_TRUE(parse_json(nested_arrays(DEPTH), DEPTH).has_value());
  EXPECT_FALSE(parse_json(nested_arrays(DEPTH + 1), DEPTH).has_value());
  EXPECT_FALSE(parse_json(R"({"a":)" + nested_arrays(DEPTH) + "}", DEPTH).has_value());
  // Far past the limit: refused without running the stack out.
  EXPECT_FALSE(parse_json(std::string(1'000'000, '['), DEPTH).has_value());
}

struct SafeIntegerCase {
  std::string_view text;
  std::optional<std::int64_t> expected;
};

// Being whole is a matter of value, not spelling, so 1.0 and 1e3 count. The limit is
// 9007199254740991, which is 2^53 - 1: from 2^53 on a double can no longer tell neighbours apart,
// as 2^53 + 1 is rounded to 2^53. Strings, booleans and null are not converted.
TEST(JsonValue, SafeIntegersAreWholeNumbersBelowTwoToThe53) {
  const SafeIntegerCase cases[] = {
      {"0", 0},
      {"-7", -7},
      {"1.0", 1},
      {"1e3", 1000},
      {"9007199254740991", 9007199254740991},
      {"-9007199254740991", -9007199254740991},
      {"9007199254740992", std::nullopt},
      {"1.5", std::nullopt},
      {"\"1\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    // Each text in the table has to be well-formed JSON, as the parsed value is used directly.
    EXPECT_EQ(parse_json(test.text, DEPTH)->as_safe_integer(), test.expected);
  }
}

struct SerializeCase {
  std::string_view name;
  Json value;
  std::string_view text;
};

// The literals with \xC3 and \xBD are split before the "b" because a hex escape takes in every hex
// digit that follows, and "b" is one. Each ill-formed byte there becomes U+FFFD, the bytes EF BF
// BD. Infinity and NaN have no JSON form and turn into null, and -0.0 loses its sign.
const SerializeCase SERIALIZED[] = {
    {"literals", Json::Array{nullptr, true, false}, "[null,true,false]"},
    {"whole numbers without a fraction", Json::Array{0, -0.0, 42, -9007199254740991.0}, "[0,0,42,-9007199254740991]"},
    {"fractions and large numbers", Json::Array{0.5, 1e300, 9007199254740992.0}, "[0.5,1e+300,9007199254740992]"},
    {"non-finite numbers become null",
     Json::Array{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}, "[null,null]"},
    {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
    {"control characters", std::string("\n\r\t\b\f\x01\x1f\0", 8), R"("\n\r\t\b\f\u0001\u001f\u0000")"},
    {"line and paragraph separators", "\u2028\u2029", R"("\u2028\u2029")"},
    {"UTF-8 kept", "星禾 é", "\"星禾 é\""},
    {"ill-formed UTF-8 replaced",
     "a\xC3"
     "b\xFF",
     "\"a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD\""},
    {"members in name order", Json::Object{{"z", 1}, {"a", Json::Object{}}, {"m", Json::Array{}}},
     R"({"a":{},"m":[],"z":1})"},
    {"names escaped too", Json::Object{{"\"\n", 1}}, R"({"\"\n":1})"},
};

TEST(JsonSerialize, WritesCompactValidJson) {
  for (const auto& test : SERIALIZED) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(to_json_text(test.value), test.text);
  }
}

// Pairs each possible first byte with six second bytes, among them ASCII, continuation and lead
// bytes, and uses the pair both as a member's name and as its value.
TEST(JsonSerialize, AnyByteStringGivesParsableUtf8) {
  for (int first = 0; first < 256; ++first) {
    for (const int second : {0x00, 0x41, 0x80, 0xBF, 0xC3, 0xFF}) {
      const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
      const std::string text = to_json_text(Json::Object{{bytes, bytes}});
      SCOPED_TRACE(text);
      EXPECT_TRUE(platform::is_valid_utf8(text));
      ASSERT_TRUE(parse_json(text, DEPTH).has_value());
      // Only well-formed bytes can come back unchanged. C3 BF is one character and survives, while
      // in C3 41 the first byte is replaced.
      if (platform::is_valid_utf8(bytes)) {
        // The parentheses around the object keep the macro from splitting its arguments at the
        // comma inside the braces.
        EXPECT_EQ(*parse_json(text, DEPTH), (Json::Object{{bytes, bytes}}));
      }
    }
  }
}

TEST(JsonSerialize, ParsingWhatWasWrittenGivesTheSameValue) {
  for (const auto& test : ACCEPTED) {
    SCOPED_TRACE(test.name);
    // Compares the optional itself with the value, so a text that does not parse fails as well.
    // "-0" is written as 0, which still passes because the two zeros compare equal.
    EXPECT_EQ(parse_json(to_json_text(test.expected), DEPTH), test.expected);
  }
}

}  // namespace
}  // namespace orvane::desktop::bridge
