// What a person sees when the program cannot start: a message box in the
// Shell's language, in plain words. The technical error stays for standard error.
#pragma once

#include <string>

namespace orvane::desktop::win32 {

// Where Microsoft offers the WebView2 runtime for download.
inline constexpr const char* RUNTIME_DOWNLOAD_PAGE = "https://developer.microsoft.com/microsoft-edge/webview2/";

// The message box's text for the start-up failure `error`.
std::wstring startup_failure_text(const std::string& error, const std::string& product_name);

// Shows the message box for `error`; a missing runtime gets a button that
// opens its download page. Returns once the box is closed.
void tell_startup_failure(const std::string& error, const std::string& product_name);

}  // namespace orvane::desktop::win32
