#include "desktop/win32/system_services.h"

#include <objbase.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "desktop/win32/wide_text.h"

namespace orvane::desktop::win32 {

bool open_with_default_handler(const std::string& url) {
  const auto wide = to_wide_exact(url);
  if (!wide) return false;
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof execute;
  // NOASYNC: the call may come from a thread that ends soon after; the
  // association's program must be started before it returns.
  execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  execute.lpVerb = L"open";
  execute.lpFile = wide->c_str();
  execute.nShow = SW_SHOWNORMAL;
  return ::ShellExecuteExW(&execute) != FALSE;
}

bridge::Services system_services() {
  return {.open_url = open_with_default_handler, .facility_version = "Win32, WebView2"};
}

void in_com_apartment(const std::function<void()>& serve) {
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  serve();
  if (SUCCEEDED(com)) ::CoUninitialize();
}

}  // namespace orvane::desktop::win32
