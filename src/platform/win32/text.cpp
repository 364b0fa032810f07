#include "platform/win32/text.h"

#include <windows.h>

#include <climits>

#include "platform/utf8.h"

namespace orvane::platform::win32 {
namespace {

bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-8's bytes for `code_point`, surrogates included.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
    return;
  }
  static constexpr unsigned char LEAD_MARKS[] = {0, 0xC0, 0xE0, 0xF0};
  const int continuation_bytes = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
  out += static_cast<char>(LEAD_MARKS[continuation_bytes] | (code_point >> (6 * continuation_bytes)));
  for (int shift = 6 * (continuation_bytes - 1); shift >= 0; shift -= 6)
    out += static_cast<char>(0x80 | ((code_point >> shift) & 0x3F));
}

}  // namespace

std::optional<std::wstring> widen(std::string_view text) {
  // Checked here rather than with MB_ERR_INVALID_CHARS, whose idea of
  // validity (overlongs, encoded surrogates) has varied between versions.
  if (!is_valid_utf8(text) || text.size() > INT_MAX) return std::nullopt;
  // MultiByteToWideChar fails on a zero length, which would make valid empty text look invalid.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  // With an explicit size, no terminator is needed in the view or counted in the length.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length) != length) return std::nullopt;
  return wide;
}

std::string narrow(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string narrow_keeping_surrogates(std::wstring_view text) {
  std::string utf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code_point = static_cast<char16_t>(text[i]);
    if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1]))
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00);
    append_utf8(utf8, code_point);
  }
  return utf8;
}

bool is_valid_utf16(std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A pair such as D83D DE00 is stepped over whole; a high surrogate at the end, or before
    // anything but a low one, is rejected below.
    if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      ++i;
    } else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace orvane::platform::win32
