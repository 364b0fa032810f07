// A tray icon with a menu, as the application describes it to the desktop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app_config.h"
#include "desktop/notification.h"
#include "desktop/status.h"

namespace orvane::desktop {

class App;

// One entry of a tray menu: an item that reports its id when chosen, or a separator.
struct MenuEntry {
  enum class Kind { item, separator };

  static MenuEntry item(std::string id, std::string label) { return {Kind::item, std::move(id), std::move(label)}; }
  static MenuEntry separator() { return {Kind::separator, {}, {}}; }

  Kind kind;
  std::string id;
  std::string label;

  bool operator==(const MenuEntry&) const = default;
};

// Something the pointer did over the tray icon.
struct TrayEvent {
  enum class Kind { click, double_click, enter, move, leave };
  enum class Button { left, right, middle };
  enum class ButtonState { down, up };

  Kind kind = Kind::click;
  Button button = Button::left;
  ButtonState state = ButtonState::up;
};

struct TrayConfig {
  std::string id;
  Icon icon;
  // The same picture as SVG: where the desktop can draw it, panels get it at
  // the sizes they show; empty, or where it cannot, `icon` alone.
  std::string_view scalable_icon = {};
  // The name of the same picture in the installed icon theme, used where the
  // theme has it; empty for none.
  std::string icon_name = {};
  std::string tooltip;
  std::vector<MenuEntry> menu;
  // Off: the menu opens on a right click only.
  bool menu_on_left_click = false;
  // Both run on the event-loop thread.
  std::function<void(const std::shared_ptr<App>& app, const std::string& item_id)> on_menu_event = {};
  std::function<void(const std::shared_ptr<App>& app, const TrayEvent& event)> on_tray_event = {};
};

// Whether the user can see a tray icon: a notification area shows it, none
// does, or the desktop has not yet heard.
enum class TrayPresence { unknown, shown, hidden };

// A tray icon that exists; usable from any thread.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual Status set_tooltip(const std::string& text) = 0;
  // Hands `notification` to the desktop's notification service and returns
  // without waiting for it; a desktop without such a service drops it.
  virtual Status notify(const Notification& notification) {
    return Status::failure("no notifications on this desktop: " + notification.title);
  }
};

using TrayHandle = std::shared_ptr<TrayIcon>;

}  // namespace orvane::desktop
