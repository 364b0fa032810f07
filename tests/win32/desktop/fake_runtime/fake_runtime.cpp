// A stand-in for the WebView2 runtime's library and for WebView2Loader.dll:
// the loader tests copy it under either name. Each entry point writes what it
// was given to the file named by ORVANE_FAKE_RUNTIME_REPORT, one "key=value"
// line each, and the file it was loaded from, then answers with ORVANE_FAKE_RUNTIME_RESULT (hexadecimal, S_OK
// when unset) and, when that is a success, calls the handler with E_ABORT and
// no environment, so that the test sees the handler it passed come back.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "desktop/win32/com/webview2.h"

namespace {

using orvane::desktop::win32::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using Handler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

std::wstring variable(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

void report(const std::wstring& lines) {
  const std::wstring file = variable(L"ORVANE_FAKE_RUNTIME_REPORT");
  if (file.empty()) return;
  if (FILE* out = ::_wfopen(file.c_str(), L"wb")) {
    std::fwrite(lines.data(), sizeof(wchar_t), lines.size(), out);
    std::fclose(out);
  }
}

HRESULT answer(Handler* handler) {
  const std::wstring configured = variable(L"ORVANE_FAKE_RUNTIME_RESULT");
  const auto result = static_cast<HRESULT>(configured.empty() ? 0 : std::wcstoul(configured.c_str(), nullptr, 16));
  if (SUCCEEDED(result) && handler != nullptr) handler->vtbl->Invoke(handler, E_ABORT, nullptr);
  return result;
}

std::wstring text(PCWSTR value) { return value != nullptr ? value : L"(null)"; }

// The file this library was loaded from, as a report line.
std::wstring library_line() {
  HMODULE self = nullptr;
  wchar_t path[MAX_PATH] = L"";
  if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&library_line), &self))
    ::GetModuleFileNameW(self, path, MAX_PATH);
  return L"library=" + std::wstring(path) + L"\n";
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(BOOL installed, int runtime_kind, PCWSTR user_data_folder,
                                                void* options, Handler* handler) {
  report(L"entry=runtime\ninstalled=" + std::to_wstring(installed) + L"\nkind=" + std::to_wstring(runtime_kind) +
         L"\ndata=" + text(user_data_folder) + L"\noptions=" + (options ? L"given" : L"none") + L"\n" + library_line());
  return answer(handler);
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder, PCWSTR user_data_folder, void* options,
                                             Handler* handler) {
  report(L"entry=loader\nbrowser=" + text(browser_folder) + L"\ndata=" + text(user_data_folder) + L"\noptions=" +
         (options ? L"given" : L"none") + L"\n" + library_line());
  return answer(handler);
}
