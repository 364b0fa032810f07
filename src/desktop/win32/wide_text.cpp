#include "desktop/win32/wide_text.h"

#include <windows.h>

#include <climits>

#include "platform/utf8.h"

namespace orvane::desktop::win32 {

std::wstring to_wide(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  // Without MB_ERR_INVALID_CHARS the conversion replaces what it cannot read.
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::optional<std::wstring> to_wide_exact(std::string_view text) {
  // Checked here rather than with MB_ERR_INVALID_CHARS, whose idea of
  // validity (overlongs, encoded surrogates) has varied between versions.
  if (!platform::is_valid_utf8(text) || text.size() > INT_MAX) return std::nullopt;
  return to_wide(text);
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  // Without WC_ERR_INVALID_CHARS the conversion replaces what it cannot read.
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace orvane::desktop::win32
