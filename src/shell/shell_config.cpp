#include "shell/shell_config.h"

#include "engine/probes.h"
#include "shell/main_window.h"
#include "shell/shell_resources.h"
#include "shell/web_grants.h"

namespace orvane {
namespace {

constexpr std::string_view WINDOW_ICON_FILE = "orvane-16.rgba";
constexpr int WINDOW_ICON_SIZE = 16;

// The window icon from its raw RGBA file; no icon rather than a garbled one
// when the file does not have the size it should.
desktop::Icon load_window_icon() {
  constexpr std::size_t expected_bytes = WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4;
  for (const auto& file : shell_icon_files())
    if (file.path == WINDOW_ICON_FILE && file.bytes.size() == expected_bytes)
      return {.size = WINDOW_ICON_SIZE, .rgba = {file.bytes.begin(), file.bytes.end()}};
  return {};
}

}  // namespace

ShellConfig::ShellConfig(int release_hidden_after_s) {
  // ORVANE_VERSION: the project's version, defined by the build.
  identity = {.product_name = "Orvane", .version = ORVANE_VERSION, .identifier = "com.orvane.shell"};
  windows = {{
      .label = MAIN_WINDOW,
      .title = "Orvane 星禾引擎",
      .url = "http://127.0.0.1:" + std::to_string(ENGINE_PORT) + "/",
      .width = 1400,
      .height = 900,
      .min_width = 1024,
      .min_height = 700,
      .centered = true,
      .release_hidden_after_s = release_hidden_after_s,
      .failure_page = failure_page_for(startup_phase),
  }};
  window_icon = load_window_icon();
  grants = shell_grants();
  local_content = {.scheme = "orvane", .files = shell_local_content()};
}

ShellConfig read_shell_config() { return ShellConfig(release_hidden_after()); }

}  // namespace orvane
