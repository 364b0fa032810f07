/*
 * Turns JSON text into a Json value and back. parse_json checks the encoding once, then a Parser
 * walks the text with one position that moves only forward; each step leaves it just past what it
 * read, and an empty or false result passes up through the callers and ends the parse. In the
 * other direction append_value picks a writer by the type the value holds, and all writers add to
 * one shared string. Both directions recurse along the nesting of the value, and max_depth bounds
 * the parsing one.
 */
#include "desktop/bridge/json.h"

#include <charconv>
#include <cmath>

#include "platform/utf8.h"

namespace orvane::desktop::bridge {
namespace {

// The limit itself is excluded: 2^53 + 1 rounds to 2^53 as a double, so 9007199254740992 could
// have been written as either number. Below it each whole number has a double of its own.
constexpr double SAFE_INTEGER_LIMIT = 9007199254740992.0;  // 2^53

// The one-letter escapes and the characters they stand for, position by position.
constexpr std::string_view ESCAPE_LETTERS = "\"\\/bfnrt";
constexpr std::string_view ESCAPED_CHARACTERS = "\"\\/\b\f\n\r\t";

// The lead byte marks the length and each following byte carries six bits: U+20AC becomes E2 82
// AC. The caller must have ruled out surrogates, which would come out here as ill-formed
// three-byte sequences.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Recursive descent over one text; every parse_* returns nothing on the first error.
class Parser {
 public:
  Parser(std::string_view text, int max_depth) : text_(text), max_depth_(max_depth) {}

  std::optional<Json> parse_document() {
    auto value = parse_value(0);
    skip_whitespace();
    // Anything but whitespace after the value fails the whole text, so "1 2" is refused.
    if (!value || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // The '\0' at the end starts no token and is no digit, so callers may test peek() without asking
  // at_end() first.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }

  bool consume(char expected) {
    if (at_end() || text_[pos_] != expected) return false;
    ++pos_;
    return true;
  }

  // What follows the word is not looked at: in "truex" the word matches, and the leftover x fails
  // in the caller, which expects a comma, a closing bracket or the end.
  bool consume_word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  void skip_whitespace() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }

  // `depth` counts the arrays and objects already open around this value. With a max_depth of 2,
  // [[1]] parses and [[[1]]] is refused; plain values add no depth.
  std::optional<Json> parse_value(int depth) {
    skip_whitespace();
    switch (peek()) {
      case '{':
        return parse_object(depth + 1);
      case '[':
        return parse_array(depth + 1);
      case '"':
        return wrap(parse_string());
      case 't':
        return consume_word("true") ? std::optional<Json>(true) : std::nullopt;
      case 'f':
        return consume_word("false") ? std::optional<Json>(false) : std::nullopt;
      case 'n':
        return consume_word("null") ? std::optional<Json>(nullptr) : std::nullopt;
      default:
        // The end of the text, a stray ']' and a byte order mark also land here and are refused,
        // since none begins with a digit or a minus sign.
        return parse_number();
    }
  }

  static std::optional<Json> wrap(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    return Json(std::move(*text));
  }

  std::optional<Json> parse_array(int depth) {
    if (depth > max_depth_) return std::nullopt;
    ++pos_;  // '['
    Json::Array items;
    skip_whitespace();
    // The empty array has to be caught before the loop, which demands a value after '[' and after
    // each comma. That demand is also what refuses "[1,]".
    if (consume(']')) return Json(std::move(items));
    do {
      auto item = parse_value(depth);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      skip_whitespace();
    } while (consume(','));
    if (!consume(']')) return std::nullopt;
    return Json(std::move(items));
  }

  std::optional<Json> parse_object(int depth) {
    if (depth > max_depth_) return std::nullopt;
    ++pos_;  // '{'
    Json::Object members;
    skip_whitespace();
    if (consume('}')) return Json(std::move(members));
    do {
      if (!parse_member(members, depth)) return std::nullopt;
      skip_whitespace();
    } while (consume(','));
    if (!consume('}')) return std::nullopt;
    return Json(std::move(members));
  }

  // Duplicate names are refused: parsers differ on which one wins.
  bool parse_member(Json::Object& members, int depth) {
    skip_whitespace();
    if (peek() != '"') return false;
    auto name = parse_string();
    skip_whitespace();
    if (!name || !consume(':')) return false;
    auto value = parse_value(depth);
    if (!value) return false;
    // emplace leaves an existing member alone and reports false, so {"a":1,"a":2} fails the parse.
    return members.emplace(std::move(*name), std::move(*value)).second;
  }

  // Expects the position on the opening quote. Bytes of multi-byte characters are copied as they
  // are: in UTF-8 none of them can equal a quote or a backslash.
  std::optional<std::string> parse_string() {
    ++pos_;  // '"'
    std::string out;
    while (!at_end()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
      } else if (!parse_escape(out)) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  bool parse_escape(std::string& out) {
    if (at_end()) return false;
    const char letter = text_[pos_++];
    if (letter == 'u') return parse_unicode_escape(out);
    const auto at = ESCAPE_LETTERS.find(letter);
    if (at == std::string_view::npos) return false;
    // Both tables share one index: 'n' is at 5 in the letters, and a line feed is at 5 in the
    // characters.
    out += ESCAPED_CHARACTERS[at];
    return true;
  }

  std::optional<char32_t> parse_hex4() {
    // The position never passes the end, so the subtraction cannot wrap, and the loop below can
    // read four characters without further checks.
    if (text_.size() - pos_ < 4) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const auto digit = hex_value(text_[pos_++]);
      if (!digit) return std::nullopt;
      value = value * 16 + static_cast<char32_t>(*digit);
    }
    return value;
  }

  // A lone surrogate has no UTF-8 form, so it is refused rather than mangled.
  bool parse_unicode_escape(std::string& out) {
    auto unit = parse_hex4();
    if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) return false;
    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
      if (!consume_word("\\u")) return false;
      const auto low = parse_hex4();
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
      unit = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
    }
    append_utf8(out, *unit);
    return true;
  }

  void skip_digits() {
    while (is_digit(peek())) ++pos_;
  }

  // Checks the RFC 8259 number grammar, then converts the checked span.
  std::optional<Json> parse_number() {
    const std::size_t start = pos_;
    consume('-');
    if (consume('0')) {
      // A leading zero stands alone before the point or exponent: "0.5" passes and "01" is
      // refused.
      if (is_digit(peek())) return std::nullopt;
    } else if (is_digit(peek())) {
      skip_digits();
    } else {
      return std::nullopt;
    }
    if (consume('.') && !consume_digits()) return std::nullopt;
    // Only one of the two letters can be consumed, because || stops at the first match; at least
    // one digit must then follow the optional sign.
    if ((consume('e') || consume('E')) && !consume_exponent()) return std::nullopt;
    return convert_number(text_.substr(start, pos_ - start));
  }

  bool consume_digits() {
    if (!is_digit(peek())) return false;
    skip_digits();
    return true;
  }

  bool consume_exponent() {
    if (!consume('+')) consume('-');
    return consume_digits();
  }

  static std::optional<Json> convert_number(std::string_view digits) {
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars reports a number too large for a double, such as 1e400, as an error, so it is
    // refused instead of becoming infinity.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return Json(value);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int max_depth_;
};

void append_escaped(std::string& out, char32_t code_point) {
  static constexpr char HEX[] = "0123456789abcdef";
  // The range test comes before the cast because narrowing could turn a larger code point into a
  // listed character: U+0122 would be cut to 0x22, a quote.
  const auto short_form =
      code_point < 0x80 ? ESCAPED_CHARACTERS.find(static_cast<char>(code_point)) : std::string_view::npos;
  // The slash is in the tables so that the parser accepts "\/", but JSON does not require escaping
  // it, so it is written plain.
  if (short_form != std::string_view::npos && code_point != '/') {
    out += '\\';
    out += ESCAPE_LETTERS[short_form];
  } else if (code_point < 0x20 || code_point == 0x2028 || code_point == 0x2029) {
    // U+2028 and U+2029 end a line in older JavaScript, where a reply may be pasted into a script.
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(code_point >> shift) & 0xF];
  } else {
    append_utf8(out, code_point);
  }
}

void append_string(std::string& out, const std::string& text) {
  out += '"';
  for (const char32_t code_point : platform::decode_utf8_lossy(text)) append_escaped(out, code_point);
  out += '"';
}

void append_number(std::string& out, double value) {
  // Large enough for both forms below: the shortest text that reads back as the same double takes
  // at most 24 characters.
  char buffer[32];
  std::to_chars_result result{};
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Whole numbers in the exact range go through an integer, so 100000 is written with all its
  // digits and never with an exponent. The range test also keeps the cast within std::int64_t.
  if (value == std::trunc(value) && std::fabs(value) < SAFE_INTEGER_LIMIT) {
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value));
  } else {
    result = std::to_chars(buffer, buffer + sizeof buffer, value);
  }
  out.append(buffer, result.ptr);
}

// Declared ahead because arrays and objects write their items through it, and it in turn calls
// them.
void append_value(std::string& out, const Json& value);

void append_array(std::string& out, const Json::Array& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    append_value(out, items[i]);
  }
  out += ']';
}

void append_object(std::string& out, const Json::Object& members) {
  out += '{';
  bool first = true;
  // The map is ordered by name, so the same members give the same text whatever order they were
  // added in.
  for (const auto& [name, member] : members) {
    if (!first) out += ',';
    first = false;
    append_string(out, name);
    out += ':';
    append_value(out, member);
  }
  out += '}';
}

void append_value(std::string& out, const Json& value) {
  if (const auto* flag = value.as_bool()) {
    out += *flag ? "true" : "false";
  } else if (const auto* number = value.as_number()) {
    append_number(out, *number);
  } else if (const auto* text = value.as_string()) {
    append_string(out, *text);
  } else if (const auto* items = value.as_array()) {
    append_array(out, *items);
  } else if (const auto* members = value.as_object()) {
    append_object(out, *members);
  } else {
    out += "null";
  }
}

}  // namespace

std::optional<std::int64_t> Json::as_safe_integer() const {
  const double* number = as_number();
  // A NaN fails the first comparison, as it is unequal to itself, and an infinity fails the
  // second, so the cast below only sees values that fit.
  if (!number || *number != std::trunc(*number) || std::fabs(*number) >= SAFE_INTEGER_LIMIT) return std::nullopt;
  return static_cast<std::int64_t>(*number);
}

std::optional<Json> parse_json(std::string_view text, int max_depth) {
  // Outside strings JSON is ASCII, so checking the whole text checks every string.
  if (!platform::is_valid_utf8(text)) return std::nullopt;
  return Parser(text, max_depth).parse_document();
}

std::string to_json_text(const Json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

}  // namespace orvane::desktop::bridge
