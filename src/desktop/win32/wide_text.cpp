#include "desktop/win32/wide_text.h"

#include <windows.h>

namespace orvane::desktop::win32 {

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  // Without MB_ERR_INVALID_CHARS the conversion replaces what it cannot read.
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace orvane::desktop::win32
