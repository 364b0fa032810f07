// Where the log lives on Windows: %LOCALAPPDATA%, the user's own data that
// stays on this machine.
#include <shlobj.h>
#include <windows.h>

#include "platform/environment.h"
#include "platform/log_file.h"

namespace orvane::platform {
namespace {

// The folder the variable names, for a process started without it.
std::optional<std::filesystem::path> local_application_data() {
  PWSTR folder = nullptr;
  std::optional<std::filesystem::path> found;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) found = folder;
  ::CoTaskMemFree(folder);
  return found;
}

}  // namespace

Result<std::filesystem::path> user_log_path() {
  auto local = environment_path("LOCALAPPDATA");
  if (!local || !local->is_absolute()) local = local_application_data();
  if (!local) return SystemError{"find the log file's folder", ERROR_PATH_NOT_FOUND, "LOCALAPPDATA is not set"};
  return *local / "Orvane" / "logs" / "orvane.log";
}

}  // namespace orvane::platform
