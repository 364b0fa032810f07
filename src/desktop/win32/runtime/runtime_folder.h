// Where the installed WebView2 runtime lives, as its updater records it.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace orvane::desktop::win32 {

// The updater's key of the stable runtime channel, and its value naming the runtime folder.
inline constexpr const wchar_t* RUNTIME_CLIENT_STATE_KEY =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr const wchar_t* RUNTIME_FOLDER_VALUE = L"EBWebView";

// Reads RUNTIME_FOLDER_VALUE of RUNTIME_CLIENT_STATE_KEY under `root`; nothing
// when it is missing or not a string.
using RuntimeKeyReader = std::function<std::optional<std::wstring>(HKEY root)>;

// The runtime folder: the value under HKLM, else the one under HKCU; an empty
// value counts as missing.
std::optional<std::wstring> installed_runtime_folder(const RuntimeKeyReader& read);

// The reader of the real registry, in its 32-bit view, where the updater writes.
std::optional<std::wstring> read_runtime_key(HKEY root);

}  // namespace orvane::desktop::win32
