/*
 * Helpers for tests that watch a running Shell from outside: through its standard error, its X11
 * window, its tray name on the bus and the Engine's HTTP port. The window helpers poll, because
 * the Shell changes its window in its own time.
 */
#include "e2e/shell_desktop.h"

#include <algorithm>

#include "engine/probes.h"
#include "platform/process.h"
#include "support/http.h"
#include "support/wait.h"

namespace orvane::test {

std::vector<std::string> with_desktop(std::vector<std::string> variables) {
  // No accessibility bus on the virtual screen, and WebKit's quicker first paint there.
  variables.insert(variables.end(), {"NO_AT_BRIDGE=1", "WEBKIT_DISABLE_COMPOSITING_MODE=1"});
  return variables;
}

std::string stderr_text(const ShellProcess& shell) {
  std::string text;
  for (const auto& line : shell.stderr_lines()) text += "\n  " + line;
  // Each line brings its own line break and indent, so the text can follow straight on a failure
  // message.
  return text.empty() ? " (nothing on standard error)" : text;
}

std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const auto& line) { return line.starts_with(prefix); });
}

std::optional<unsigned long> shown_window(const XServer& x, const ShellProcess& shell) {
  std::optional<unsigned long> window;
  // Looked up afresh on every poll: the window may not exist yet, or exist without being on
  // screen.
  wait_until([&] { return (window = x.find_window(shell.pid())) && x.viewable(*window); }, 20s);
  // A window that was found but never became viewable counts as none.
  return window && x.viewable(*window) ? window : std::nullopt;
}

bool request_close(unsigned long window) {
  return platform::run_and_capture(ORVANE_SEND_CLOSE_REQUEST, {std::to_string(window)}).ok();
}

bool close_until_hidden(const XServer& x, unsigned long window) {
  // Each round sends one request and allows 300 ms for the window to go; if it stays, or sending
  // failed, the next round asks again.
  return wait_until([&] { return request_close(window) && wait_until([&] { return !x.viewable(window); }, 300ms); },
                    20s);
}

std::string tray_item_name(const ShellProcess& shell) {
  return "org.kde.StatusNotifierItem-" + std::to_string(shell.pid()) + "-1";
}

std::string served_version() {
  const std::string health = http_exchange(ENGINE_PORT, http_request("GET", "/health"));
  // A plain text search, so the key must appear without spaces: {"version":"1.2"} gives 1.2. A
  // reply without the key gives an empty string.
  const std::string key = R"("version":")";
  const auto at = health.find(key);
  if (at == std::string::npos) return "";
  const auto begin = at + key.size();
  return health.substr(begin, health.find('"', begin) - begin);
}

}  // namespace orvane::test
