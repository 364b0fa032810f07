/*
 * Decides by the text before the first colon, compared with a fixed list without regard to ASCII
 * case; an address with no colon is refused.
 */
#include "desktop/win32/navigation_rule.h"

#include <array>

namespace orvane::desktop::win32 {
namespace {

constexpr std::array<std::wstring_view, 5> SHOWN_SCHEMES = {L"http", L"https", L"about", L"data", L"blob"};

// Only `text` is folded, so `lower` must already be lower case: "HTTP" matches "http", never the
// reverse.
bool same_ascii_letters(std::wstring_view text, std::wstring_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t at = 0; at < text.size(); ++at) {
    const wchar_t c = text[at] >= L'A' && text[at] <= L'Z' ? static_cast<wchar_t>(text[at] - L'A' + L'a') : text[at];
    if (c != lower[at]) return false;
  }
  return true;
}

}  // namespace

bool stays_in_web_view(std::wstring_view address) {
  const size_t colon = address.find(L':');
  if (colon == std::wstring_view::npos) return false;
  const std::wstring_view scheme = address.substr(0, colon);
  for (const auto shown : SHOWN_SCHEMES)
    if (same_ascii_letters(scheme, shown)) return true;
  return false;
}

}  // namespace orvane::desktop::win32
