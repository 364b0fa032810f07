// The scripts a window's web view runs in every document it loads.
#pragma once

#include <string>

namespace orvane::desktop::win32 {

// The page's bridge API, the relay and, with `intercept_links`, the link
// rule, as one script that does nothing outside the top-level document: a
// frame of another origin must never speak for the page.
std::wstring document_script(bool intercept_links);

}  // namespace orvane::desktop::win32
