#include "desktop_gtk_tray/tray_fixture.h"

#include "support/wait.h"

namespace orvane::test {
namespace {

constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr const char* MOCK_INTERFACE = "org.freedesktop.DBus.Mock";

}  // namespace

void TrayTest::TearDown() {
  host_.reset();  // first, so that it sees nothing else go
  if (watcher_) stop_watcher();
  x_tray_.reset();
}

bool TrayTest::start_watcher(bool host) {
  watcher_ = std::make_unique<LineProcess>(
      std::vector<std::string>{ORVANE_SYSTEM_PYTHON, "-m", "dbusmock", "--template", ORVANE_SNI_WATCHER_TEMPLATE,
                               "--parameters", std::string("{\"host\": ") + (host ? "true" : "false") + "}"});
  return wait_for_name(WATCHER_NAME, true);
}

bool TrayTest::stop_watcher() {
  watcher_.reset();
  return wait_for_name(WATCHER_NAME, false);
}

std::vector<std::string> TrayTest::registrations() const {
  const Reply reply = call(WATCHER_NAME, WATCHER_PATH, MOCK_INTERFACE, "GetMethodCalls",
                           g_variant_new("(s)", "RegisterStatusNotifierItem"));
  std::vector<std::string> names;
  if (!reply.value) return names;
  GVariant* calls = g_variant_get_child_value(reply.value.get(), 0);
  for (gsize i = 0; i < g_variant_n_children(calls); ++i) {
    GVariant* arguments = nullptr;
    g_variant_get_child(calls, i, "(t@av)", nullptr, &arguments);
    GVariant* first = g_variant_get_child_value(arguments, 0);
    GVariant* name = g_variant_get_variant(first);
    names.emplace_back(g_variant_get_string(name, nullptr));
    g_variant_unref(name);
    g_variant_unref(first);
    g_variant_unref(arguments);
  }
  g_variant_unref(calls);
  return names;
}

std::vector<std::string> TrayTest::wait_for_registrations(std::size_t count) const {
  std::vector<std::string> names;
  wait_until([&] { return (names = registrations()).size() >= count; }, std::chrono::seconds(15));
  return names;
}

bool TrayTest::set_host(bool registered) {
  return call(WATCHER_NAME, WATCHER_PATH, MOCK_INTERFACE, "SetHostRegistered", g_variant_new("(b)", registered))
      .error_name.empty();
}

bool TrayTest::start_x_tray() {
  x_tray_ = std::make_unique<LineProcess>(std::vector<std::string>{ORVANE_X_TRAY_OWNER});
  return x_tray_->wait_for_line("ready").has_value();
}

int TrayTest::docked_count() {
  const auto before = x_tray_->lines_with("docked-count ").size();
  x_tray_->send("count");
  const auto line = x_tray_->wait_for_line("docked-count ", before + 1);
  return line ? std::stoi(line->substr(std::string("docked-count ").size())) : -1;
}

bool TrayTest::x_tray_command(const std::string& command) {
  const auto before = x_tray_->lines_with("done " + command).size();
  x_tray_->send(command);
  return x_tray_->wait_for_line("done " + command, before + 1).has_value();
}

bool TrayTest::start_host(std::vector<std::string> arguments, std::vector<std::string> env_changes) {
  arguments.insert(arguments.begin(), ORVANE_TRAY_TEST_HOST);
  const bool deferred = arguments.size() > 1 && arguments[1] == "--deferred";
  env_changes.push_back("NO_AT_BRIDGE=1");  // no accessibility bus to start on the test's session bus
  host_ = std::make_unique<LineProcess>(std::move(arguments), std::move(env_changes));
  return deferred || host_->wait_for_line("ready").has_value();
}

std::string TrayTest::item_name() const { return "org.kde.StatusNotifierItem-" + std::to_string(host_->pid()) + "-1"; }

Reply TrayTest::call_item(const std::string& method, GVariant* parameters) const {
  return call(item_name(), ITEM_PATH, ITEM_INTERFACE, method, parameters);
}

Reply TrayTest::call_menu(const std::string& method, GVariant* parameters) const {
  return call(item_name(), MENU_PATH, MENU_INTERFACE, method, parameters);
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
  for (const auto* process : {host_.get(), watcher_.get(), x_tray_.get()})
    for (const auto& line : process ? process->lines() : std::vector<std::string>{}) all += line + "\n";
  return all;
}

}  // namespace orvane::test
