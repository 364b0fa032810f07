// Where the log lives on Linux: the XDG base directories' place for state
// that outlasts a run but is no document, $XDG_STATE_HOME, by default
// ~/.local/state.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/environment.h"
#include "platform/log_file.h"
#include "platform/posix/system_error.h"

namespace orvane::platform {
namespace {

// Relative values are invalid by the base directory rules, and ignored.
std::optional<std::filesystem::path> absolute_variable(const char* name) {
  auto value = environment_path(name);
  if (!value || !value->is_absolute()) return std::nullopt;
  return value;
}

// The account's home, for a process started without HOME (a service, cron).
std::optional<std::filesystem::path> account_home() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  std::filesystem::path home(found->pw_dir);
  if (!home.is_absolute()) return std::nullopt;
  return home;
}

}  // namespace

Result<std::filesystem::path> user_log_path() {
  if (auto state = absolute_variable("XDG_STATE_HOME")) return *state / "orvane" / "orvane.log";
  auto home = absolute_variable("HOME");
  if (!home) home = account_home();
  if (!home) return SystemError{"find the log file's directory", ENOENT, "neither XDG_STATE_HOME nor HOME is set"};
  return *home / ".local" / "state" / "orvane" / "orvane.log";
}

}  // namespace orvane::platform
