/*
 * Picks the wording and the buttons of the start-up message box from the error text alone: an
 * error that contains INSTALL_RUNTIME_ADVICE gets the runtime wording and a question, and other
 * errors are shown as the detail above an OK button.
 */
#include "desktop/win32/startup_failure.h"

#include <windows.h>

#include "desktop/win32/runtime/environment_loader.h"
#include "desktop/win32/system_services.h"
#include "desktop/win32/wide_text.h"

namespace orvane::desktop::win32 {
namespace {

// Every failure to find or start the runtime carries the same advice.
bool runtime_missing(const std::string& error) { return error.find(INSTALL_RUNTIME_ADVICE) != std::string::npos; }

}  // namespace

std::wstring startup_failure_text(const std::string& error, const std::string& product_name) {
  const std::wstring name = to_wide(product_name);
  if (runtime_missing(error))
    return name +
           L" 需要 Microsoft Edge WebView2 运行时来显示它的界面，但这台电脑上没有安装它，或者它无法使用。\r\n\r\n"
           L"请从 Microsoft 的网站下载并安装它，然后再启动 " +
           name + L"。\r\n\r\n现在打开下载页面吗？";
  return name + L" 无法启动。\r\n\r\n详细信息：" + to_wide(error);
}

void tell_startup_failure(const std::string& error, const std::string& product_name) {
  const std::wstring text = startup_failure_text(error, product_name);
  const std::wstring title = to_wide(product_name);
  // The same test chose the text, so the runtime text, which ends in a question, is the one that
  // gets Yes and No.
  if (!runtime_missing(error)) {
    ::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  if (::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES)
    open_with_default_handler(RUNTIME_DOWNLOAD_PAGE);
}

}  // namespace orvane::desktop::win32
