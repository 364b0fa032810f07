/*
 * Finds the installed runtime's folder in two steps. registered_runtime_folders gathers a reader's
 * non-empty answers for both registry roots, then installed_runtime_folder checks them on disk in
 * that order. read_runtime_key is such a reader.
 */
#include "desktop/win32/runtime/runtime_folder.h"

#include <filesystem>
#include <system_error>

namespace orvane::desktop::win32 {
namespace {

// A REG_SZ value's text; nothing for another type or a failed read.
std::optional<std::wstring> string_value(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
    return std::nullopt;
  // Room for a terminator the stored value may lack.
  std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
  // The value may change between the two reads, so the type is checked again; one that has grown
  // past `bytes` fails here and counts as missing.
  if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  // Stops at the first null, dropping stored terminators.
  return std::wstring(text.data());
}

bool holds_runtime_library(const std::wstring& folder) {
  // With an error code, an unreadable folder counts as not holding the library instead of
  // throwing.
  std::error_code unreadable;
  return std::filesystem::is_regular_file(std::filesystem::path(folder) / RUNTIME_LIBRARY, unreadable);
}

}  // namespace

std::vector<std::wstring> registered_runtime_folders(const RuntimeKeyReader& read) {
  std::vector<std::wstring> folders;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    if (auto folder = read(root); folder && !folder->empty()) folders.push_back(std::move(*folder));
  return folders;
}

std::optional<std::wstring> installed_runtime_folder(const std::vector<std::wstring>& folders) {
  for (const auto& folder : folders)
    if (holds_runtime_library(folder)) return folder;
  return std::nullopt;
}

std::optional<std::wstring> read_runtime_key(HKEY root) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, RUNTIME_CLIENT_STATE_KEY, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return std::nullopt;
  auto value = string_value(key, RUNTIME_FOLDER_VALUE);
  ::RegCloseKey(key);
  return value;
}

}  // namespace orvane::desktop::win32
