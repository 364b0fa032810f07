// Where the installed WebView2 runtime lives, as its updater records it.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::desktop::win32 {

// The updater's key of the stable runtime channel, and its value naming the runtime folder.
inline constexpr const wchar_t* RUNTIME_CLIENT_STATE_KEY =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr const wchar_t* RUNTIME_FOLDER_VALUE = L"EBWebView";
// The runtime's library, within its folder.
inline constexpr const wchar_t* RUNTIME_LIBRARY = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// Reads RUNTIME_FOLDER_VALUE of RUNTIME_CLIENT_STATE_KEY under `root`; nothing
// when it is missing or not a string.
using RuntimeKeyReader = std::function<std::optional<std::wstring>(HKEY root)>;

// The registered runtime folders: the value under HKLM, then the one under
// HKCU; an empty value counts as missing.
std::vector<std::wstring> registered_runtime_folders(const RuntimeKeyReader& read);

// The first of `folders` that holds RUNTIME_LIBRARY: an entry left behind by
// a runtime that is gone must not hide one installed elsewhere.
std::optional<std::wstring> installed_runtime_folder(const std::vector<std::wstring>& folders);

// The reader of the real registry, in its 32-bit view, where the updater writes.
std::optional<std::wstring> read_runtime_key(HKEY root);

}  // namespace orvane::desktop::win32
