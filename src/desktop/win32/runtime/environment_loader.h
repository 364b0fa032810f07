// Starting a WebView2 environment: through a WebView2Loader.dll beside the
// program when there is one, else straight from the installed runtime.
#pragma once

#include <filesystem>
#include <string>

#include "desktop/status.h"
#include "desktop/win32/com/webview2.h"
#include "desktop/win32/runtime/runtime_folder.h"

namespace orvane::desktop::win32 {

// What every failure to find or start the runtime tells the user.
inline constexpr const char* INSTALL_RUNTIME_ADVICE =
    "the WebView2 runtime is missing or cannot be used; install the WebView2 Runtime "
    "(https://developer.microsoft.com/microsoft-edge/webview2/) and start the program again";

struct EnvironmentRequest {
  std::filesystem::path program_directory;  // searched for WebView2Loader.dll
  std::filesystem::path user_data_folder;
  RuntimeKeyReader read_runtime_key = win32::read_runtime_key;
};

// Asks the runtime for an environment; on success `handler` is called later
// (or already was) with the outcome. A failure here means no call will come;
// its error starts with INSTALL_RUNTIME_ADVICE and names the cause.
Status start_environment(const EnvironmentRequest& request,
                         webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// A failure of the runtime: INSTALL_RUNTIME_ADVICE, then `cause` in parentheses.
Status runtime_failure(const std::string& cause);

// `result` as the eight hexadecimal digits Windows documents it with ("0x80070002").
std::string hresult_text(HRESULT result);

// Where the web view keeps its data: <local application data>\<application>\WebView2.
std::filesystem::path user_data_folder_for(const std::string& application);

// The directory of this program's executable.
std::filesystem::path program_directory();

}  // namespace orvane::desktop::win32
