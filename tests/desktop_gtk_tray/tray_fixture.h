// What the tray tests share: the test host showing the Shell's tray, a
// StatusNotifierWatcher stand-in, and an X11 system tray, each a real process
// on the session bus and virtual screen the test runs under.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/line_process.h"
#include "support/sni_watcher.h"
#include "support/tray_bus.h"

namespace orvane::test {

inline constexpr const char* INVALID_ARGS = "org.freedesktop.DBus.Error.InvalidArgs";

class TrayTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Starts the X11 system tray and waits until it owns the tray selection.
  bool start_x_tray();
  // How many icons the X11 system tray holds now.
  int docked_count();
  // Has the X11 system tray play a pointer or key command; true once it is done.
  bool x_tray_command(const std::string& command);

  // Starts the test host and waits for "ready" (or, with --deferred, only starts it).
  bool start_host(std::vector<std::string> arguments = {}, std::vector<std::string> env_changes = {});
  // The bus name the host's first tray icon must own.
  std::string item_name() const;
  Reply call_item(const std::string& method, GVariant* parameters) const;
  Reply call_menu(const std::string& method, GVariant* parameters,
                  std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  Variant item_property(const std::string& name) const;
  // Sends a command and waits for the count-th line with `prefix` it causes.
  std::optional<std::string> host_command(const std::string& command, const std::string& prefix);

  // Every line the helper programs printed, for failure messages.
  std::string transcript() const;

  std::unique_ptr<LineProcess> host_;
  SniWatcher watcher_;
  std::unique_ptr<LineProcess> x_tray_;
};

}  // namespace orvane::test
