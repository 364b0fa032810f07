/*
 * Drives the helper processes by writing command lines to them and waiting for the lines they
 * print back. Replies carry no identifier, so a command first counts the matching lines already
 * printed and then waits for one more. Calls to the tray icon go over the bus to a name built from
 * the host's process id, so start_host() has to come before them.
 */
#include "desktop_gtk_tray/tray_fixture.h"

namespace orvane::test {

void TrayTest::TearDown() {
  host_.reset();  // first, so that it sees nothing else go
  // A test may never have started the watcher, or may have stopped it itself.
  if (watcher_.running()) watcher_.stop();
  x_tray_.reset();
}

bool TrayTest::start_x_tray() {
  x_tray_ = std::make_unique<LineProcess>(std::vector<std::string>{ORVANE_X_TRAY_OWNER});
  return x_tray_->wait_for_line("ready").has_value();
}

int TrayTest::docked_count() {
  const auto before = x_tray_->lines_with("docked-count ").size();
  x_tray_->send("count");
  const auto line = x_tray_->wait_for_line("docked-count ", before + 1);
  // No answer gives -1, which no real count can equal.
  return line ? std::stoi(line->substr(std::string("docked-count ").size())) : -1;
}

bool TrayTest::x_tray_command(const std::string& command) {
  // Counted per command text, so a repeated "key Down" waits for its own "done key Down" and not
  // for the one before.
  const auto before = x_tray_->lines_with("done " + command).size();
  x_tray_->send(command);
  return x_tray_->wait_for_line("done " + command, before + 1).has_value();
}

bool TrayTest::start_host(std::vector<std::string> arguments, std::vector<std::string> env_changes) {
  arguments.insert(arguments.begin(), ORVANE_TRAY_TEST_HOST);
  // Index 1 is the caller's first argument, now that the program is at 0; --deferred further back
  // is not recognised. Read before the vector is moved from.
  const bool deferred = arguments.size() > 1 && arguments[1] == "--deferred";
  env_changes.push_back("NO_AT_BRIDGE=1");  // no accessibility bus to start on the test's session bus
  host_ = std::make_unique<LineProcess>(std::move(arguments), std::move(env_changes));
  return deferred || host_->wait_for_line("ready").has_value();
}

std::string TrayTest::item_name() const { return "org.kde.StatusNotifierItem-" + std::to_string(host_->pid()) + "-1"; }

Reply TrayTest::call_item(const std::string& method, GVariant* parameters) const {
  return call(item_name(), ITEM_PATH, ITEM_INTERFACE, method, parameters);
}

Reply TrayTest::call_menu(const std::string& method, GVariant* parameters, std::chrono::milliseconds deadline) const {
  return call(item_name(), MENU_PATH, MENU_INTERFACE, method, parameters, deadline);
}

Variant TrayTest::item_property(const std::string& name) const {
  return property(item_name(), ITEM_PATH, ITEM_INTERFACE, name);
}

std::optional<std::string> TrayTest::host_command(const std::string& command, const std::string& prefix) {
  const auto before = host_->lines_with(prefix).size();
  host_->send(command);
  return host_->wait_for_line(prefix, before + 1);
}

std::string TrayTest::transcript() const {
  std::string all;
  const auto add = [&](const std::vector<std::string>& lines) {
    for (const auto& line : lines) all += line + "\n";
  };
  // Either process may be null, never started or already reset. Lines are grouped by process, not
  // ordered by time across them.
  for (const auto* process : {host_.get(), x_tray_.get()})
    if (process) add(process->lines());
  add(watcher_.lines());
  return all;
}

}  // namespace orvane::test
