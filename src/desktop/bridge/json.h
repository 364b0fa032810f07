// A small, strict JSON value (RFC 8259), its parser and its serializer: what the
// page bridge needs to read requests and write replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::desktop::bridge {

class Json {
 public:
  using Array = std::vector<Json>;
  using Object = std::map<std::string, Json, std::less<>>;

  // null
  Json() = default;
  Json(std::nullptr_t) {}
  Json(bool value) : value_(value) {}
  Json(double value) : value_(value) {}
  Json(std::int64_t value) : value_(static_cast<double>(value)) {}
  Json(int value) : value_(static_cast<double>(value)) {}
  Json(std::string value) : value_(std::move(value)) {}
  Json(const char* value) : value_(std::string(value)) {}
  Json(Array value) : value_(std::move(value)) {}
  Json(Object value) : value_(std::move(value)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(value_); }
  // The value when it holds that type, else null.
  const bool* as_bool() const { return std::get_if<bool>(&value_); }
  const double* as_number() const { return std::get_if<double>(&value_); }
  const std::string* as_string() const { return std::get_if<std::string>(&value_); }
  const Array* as_array() const { return std::get_if<Array>(&value_); }
  const Object* as_object() const { return std::get_if<Object>(&value_); }

  // The number when it is a whole number that a double holds exactly (|n| < 2^53).
  std::optional<std::int64_t> as_safe_integer() const;

  bool operator==(const Json&) const = default;

 private:
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value_;
};

// Parses one JSON text: well-formed UTF-8, no byte order mark, no duplicate
// member names, no number beyond a double's range, no lone surrogate escapes,
// arrays and objects nested at most `max_depth` deep. Nothing when any rule fails.
std::optional<Json> parse_json(std::string_view text, int max_depth);

// Serializes compactly; always valid JSON and UTF-8: ill-formed UTF-8 in a
// string becomes U+FFFD, and a non-finite number becomes null.
std::string to_json_text(const Json& value);

}  // namespace orvane::desktop::bridge
