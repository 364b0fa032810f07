#include "platform/environment.h"

#include <windows.h>

#include "platform/win32/environment_variable.h"
#include "platform/win32/text.h"
#include "platform/win32/unique_handle.h"

namespace orvane::platform {
namespace {

constexpr DWORD FIRST_BUFFER_SIZE = 260;  // MAX_PATH: enough for nearly every path

bool has_nul(std::wstring_view text) { return text.find(L'\0') != std::wstring_view::npos; }

// A link exists only when its target does; opening it without asking for any
// access follows it and needs no rights to the file's content.
bool link_target_exists(const std::filesystem::path& path) {
  constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  win32::UniqueHandle target(
      ::CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // A file held open without sharing (a page file) still exists.
  return target.valid() || ::GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

namespace win32 {

std::optional<std::wstring> environment_variable(const wchar_t* name) {
  // The value may grow between the call that gives its size and the call that
  // copies it, so the copy is retried until it fits.
  std::wstring buffer(FIRST_BUFFER_SIZE, L'\0');
  for (;;) {
    // An empty value also gives 0, but leaves the error untouched.
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      if (::GetLastError() != ERROR_SUCCESS) return std::nullopt;
      return std::wstring();
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);  // the size needed, terminating NUL included
  }
}

}  // namespace win32

std::optional<std::filesystem::path> environment_path(const char* name) {
  const auto wide_name = name ? win32::widen(name) : std::nullopt;
  if (!wide_name || wide_name->empty() || has_nul(*wide_name)) return std::nullopt;
  auto value = win32::environment_variable(wide_name->c_str());
  if (!value) return std::nullopt;
  return std::filesystem::path(std::move(*value));
}

bool is_valid_unicode(const std::filesystem::path& path) { return win32::is_valid_utf16(path.native()); }

std::optional<std::filesystem::path> executable_path() {
  // GetModuleFileNameW cuts the path short when the buffer is too small and
  // then returns the buffer's size, so a filled buffer is retried twice as large.
  for (std::wstring buffer(FIRST_BUFFER_SIZE, L'\0');; buffer.resize(buffer.size() * 2)) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return std::nullopt;
    if (length < size) {
      buffer.resize(length);
      return std::filesystem::path(std::move(buffer));
    }
  }
}

std::optional<std::filesystem::path> current_directory() {
  // Another thread may change the directory between the two calls; the
  // returned size then says whether this copy fits.
  DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  for (;;) {
    if (size == 0) return std::nullopt;
    std::wstring buffer(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, buffer.data());
    if (length == 0) return std::nullopt;
    if (length < size) {
      buffer.resize(length);
      return std::filesystem::path(std::move(buffer));
    }
    size = length;
  }
}

bool path_exists(const std::filesystem::path& path) {
  // An embedded NUL would silently cut the path short and test another one.
  if (path.empty() || has_nul(path.native())) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  return link_target_exists(path);
}

std::string path_text(const std::filesystem::path& path) { return win32::narrow(path.native()); }

std::string path_log_text(const std::filesystem::path& path) { return win32::narrow_keeping_surrogates(path.native()); }

}  // namespace orvane::platform
