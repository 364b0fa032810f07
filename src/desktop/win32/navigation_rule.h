// Which addresses the web view may navigate to by itself.
#pragma once

#include <string_view>

namespace orvane::desktop::win32 {

// True for an address the web view shows itself (http, https, about, data,
// blob). Any other scheme (mailto:, tel:, file:, a program's own) would hand
// the address to another program, which only the page bridge may do.
bool stays_in_web_view(std::wstring_view address);

}  // namespace orvane::desktop::win32
