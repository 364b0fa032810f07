#include "shell/tray_menu.h"

#include "shell/main_window.h"
#include "shell/quit.h"
#include "shell/service_commands.h"
#include "shell/shell_config.h"
#include "shell/shell_resources.h"
#include "shell/tray_icon.h"

namespace orvane {
namespace {

using desktop::MenuEntry;

std::vector<MenuEntry> tray_menu_entries() {
  return {
      MenuEntry::item(MENU_SHOW, "显示主窗口"),
      MenuEntry::separator(),
      MenuEntry::item(MENU_START, "启动服务"),
      MenuEntry::item(MENU_STOP, "停止服务"),
      MenuEntry::item(MENU_RESTART, "重启服务"),
      MenuEntry::separator(),
      MenuEntry::item(MENU_QUIT, "退出（服务后台保留）"),
  };
}

// The application icon as drawn, for panels that show icons larger than 16 px.
std::string_view scalable_icon() {
  for (const auto& file : shell_icon_files())
    if (file.path == "orvane.svg") return file.bytes;
  // Without that file the view is empty, and the tray is still created with the 16 px icon.
  return {};
}

}  // namespace

desktop::Status build_tray(const desktop::AppHandle& app, const EngineContext& context, const ShellConfig& config) {
  return app->create_tray({
      .id = TRAY_ICON_ID,
      .icon = config.window_icon,
      .scalable_icon = scalable_icon(),
      // The name the installed packages give the application icon in the hicolor theme.
      .icon_name = "orvane",
      .tooltip = config.windows.front().title,
      .menu = tray_menu_entries(),
      .menu_on_left_click = false,
      .on_menu_event = [context](const desktop::AppHandle& app,
                                 const std::string& item_id) { handle_menu_event(app, context, item_id); },
      .on_tray_event = handle_tray_event,
  });
}

void handle_menu_event(const desktop::AppHandle& app, const EngineContext& context, const std::string& item_id) {
  if (item_id == MENU_SHOW) return show_main_window(app);
  if (item_id == MENU_START) return run_service_command(app, context, ServiceCommand::start);
  if (item_id == MENU_STOP) return run_service_command(app, context, ServiceCommand::stop);
  if (item_id == MENU_RESTART) return run_service_command(app, context, ServiceCommand::restart);
  if (item_id == MENU_QUIT) return quit_shell(app);
}

void handle_tray_event(const desktop::AppHandle& app, const desktop::TrayEvent& event) {
  using desktop::TrayEvent;
  if (event.kind == TrayEvent::Kind::click && event.button == TrayEvent::Button::left &&
      event.state == TrayEvent::ButtonState::up)
    show_main_window(app);
}

}  // namespace orvane
