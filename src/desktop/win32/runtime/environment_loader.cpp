/*
 * Starts a WebView2 environment by loading a library at run time and calling one exported function
 * in it. start_environment prefers a loader library beside the program; without one it takes the
 * registered runtime folders, picks the first that holds the runtime's library and calls that
 * library directly. Both routes share entry_point, which gives the function or a cause, and both
 * turn a failure into a runtime_failure status. The environment itself does not come back from
 * these calls but goes to the handler the caller passed in.
 */
#include "desktop/win32/runtime/environment_loader.h"

#include <shlobj.h>
#include <windows.h>

#include <cstdio>

#include "desktop/win32/wide_text.h"
#include "platform/environment.h"

namespace orvane::desktop::win32 {
namespace {

namespace fs = std::filesystem;
using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using EnvironmentHandler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

constexpr const wchar_t* LOADER_FILE = L"WebView2Loader.dll";
constexpr const char* LOADER_EXPORT = "CreateCoreWebView2EnvironmentWithOptions";
// Not documented: its arguments are (use an installed runtime, runtime kind
// 0 = installed, user data folder, options, handler).
constexpr const char* RUNTIME_EXPORT = "CreateWebViewEnvironmentWithOptionsInternal";

using LoaderEntry = HRESULT(STDMETHODCALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder, void* options,
                                                EnvironmentHandler* handler);
// BOOL rather than bool for the flag: an int-sized 1 reads as true either way.
using RuntimeEntry = HRESULT(STDMETHODCALLTYPE*)(BOOL installed, int runtime_kind, PCWSTR user_data_folder,
                                                 void* options, EnvironmentHandler* handler);

std::string text_of(const fs::path& path) { return platform::path_text(path); }

// The library's entry point, or null; the library stays loaded for the run,
// as the environment it makes lives in it.
template <class Entry>
Entry entry_point(const fs::path& library, const char* name, std::string& cause) {
  // The altered search path finds the library's own dependencies beside it.
  HMODULE module = ::LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    // Read before the message is built, as the string work could overwrite the thread's last
    // error.
    const DWORD error = ::GetLastError();
    cause = "cannot load " + text_of(library) + ", error " + std::to_string(error);
    return nullptr;
  }
  FARPROC entry = ::GetProcAddress(module, name);
  // A missing export leaves `entry` null and the casts below keep it null, so callers test only
  // the returned pointer; `cause` is written only on failure.
  if (entry == nullptr) cause = text_of(library) + " has no " + name;
  // Through void (*)(), the one function type that converts to any other.
  return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(entry));
}

Status through_loader(const fs::path& loader, const fs::path& data, EnvironmentHandler* handler) {
  std::string cause;
  const auto entry = entry_point<LoaderEntry>(loader, LOADER_EXPORT, cause);
  if (entry == nullptr) return runtime_failure(cause);
  // The null browser folder leaves finding the runtime to the loader, and null options mean the
  // defaults.
  const HRESULT result = entry(nullptr, data.c_str(), nullptr, handler);
  return SUCCEEDED(result) ? Status::success()
                           : runtime_failure(text_of(loader) + " failed with " + hresult_text(result));
}

Status through_runtime(const fs::path& folder, const fs::path& data, EnvironmentHandler* handler) {
  const fs::path library = folder / RUNTIME_LIBRARY;
  std::string cause;
  const auto entry = entry_point<RuntimeEntry>(library, RUNTIME_EXPORT, cause);
  if (entry == nullptr) return runtime_failure(cause);
  const HRESULT result = entry(TRUE, 0, data.c_str(), nullptr, handler);
  return SUCCEEDED(result) ? Status::success()
                           : runtime_failure(text_of(library) + " failed with " + hresult_text(result));
}

// Why none of the registered `folders` can be used: they all lack the library.
std::string no_runtime_library_in(const std::vector<std::wstring>& folders) {
  std::string cause = "no registered runtime folder holds " + text_of(RUNTIME_LIBRARY) + ":";
  for (const auto& folder : folders) cause += " " + text_of(folder);
  return cause;
}

bool is_file(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

Status runtime_failure(const std::string& cause) {
  return Status::failure(std::string(INSTALL_RUNTIME_ADVICE) + " (" + cause + ")");
}

std::string hresult_text(HRESULT result) {
  char text[16];
  // Ten characters and the terminator fit in 16. The cast keeps the 32 bits as they are, so the
  // negative HRESULT -2147024894 prints as 0x80070002.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

Status start_environment(const EnvironmentRequest& request, EnvironmentHandler* handler) {
  const fs::path loader = request.program_directory / LOADER_FILE;
  // An empty directory would make `loader` a bare file name, looked up in the current directory,
  // so it skips this route. Once a loader file is there its result is final: a failure does not
  // fall back to the installed runtime.
  if (!request.program_directory.empty() && is_file(loader))
    return through_loader(loader, request.user_data_folder, handler);
  const auto registered = registered_runtime_folders(request.read_runtime_key);
  if (registered.empty()) return runtime_failure("no runtime is registered for the stable channel");
  const auto folder = installed_runtime_folder(registered);
  if (!folder) return runtime_failure(no_runtime_library_in(registered));
  return through_runtime(*folder, request.user_data_folder, handler);
}

fs::path user_data_folder_for(const std::string& application) {
  PWSTR local = nullptr;
  fs::path base;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) base = local;
  ::CoTaskMemFree(local);
  // A name that gives no wide text, or an empty one, is replaced by "application", so the folder
  // level between `base` and WebView2 is never empty.
  const auto name = to_wide_exact(application);
  return base / (name && !name->empty() ? *name : L"application") / L"WebView2";
}

fs::path program_directory() {
  // An unknown executable path gives an empty directory, which start_environment takes as having
  // no loader to try.
  const auto executable = platform::executable_path();
  return executable ? executable->parent_path() : fs::path();
}

}  // namespace orvane::desktop::win32
