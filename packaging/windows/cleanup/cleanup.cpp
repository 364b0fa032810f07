// orvane-cleanup PROCESS FOLDER MADE: the uninstaller's last step. A program
// cannot delete its own file while it runs, so Uninstall.exe starts this one,
// from a copy in %TEMP% that it opened for deletion once closed and whose
// handle only this process inherits, and ends. This waits for PROCESS (an
// inherited handle to the uninstaller), deletes FOLDER\Uninstall.exe, then
// removes FOLDER and, up to MADE (the highest folder the installation made,
// or ""), each folder above it that is empty. Its own copy goes when it ends:
// nothing is left behind and nothing is queued for a restart.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

namespace {

// How long the uninstaller may take to end after starting this, in milliseconds.
constexpr DWORD UNINSTALLER_WAIT = 30000;

std::wstring parent_of(const std::wstring& folder) {
  const auto slash = folder.find_last_of(L'\\');
  // A drive's root ("C:\") has no parent worth removing.
  return slash == std::wstring::npos || slash < 3 ? std::wstring() : folder.substr(0, slash);
}

// Whether `folder` is `top` or lies below it.
bool within(const std::wstring& folder, const std::wstring& top) {
  return !top.empty() && folder.size() >= top.size() && ::_wcsnicmp(folder.c_str(), top.c_str(), top.size()) == 0 &&
         (folder.size() == top.size() || folder[top.size()] == L'\\');
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  const auto uninstaller = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
  const std::wstring folder = argv[2];
  const std::wstring made = argv[3];
  ::WaitForSingleObject(uninstaller, UNINSTALLER_WAIT);
  ::CloseHandle(uninstaller);
  ::DeleteFileW((folder + L"\\Uninstall.exe").c_str());
  // Only empty folders go: whatever the user put there stays.
  ::RemoveDirectoryW(folder.c_str());
  for (std::wstring above = parent_of(folder); within(above, made); above = parent_of(above))
    if (!::RemoveDirectoryW(above.c_str())) break;
  return 0;
}
