// The application's icon in the Windows notification area, with its menu and tooltip.
#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/tray.h"
#include "desktop/win32/tray/popup_menu.h"

namespace orvane::desktop::win32 {

// What the icon needs of the Windows shell; tests put recorders in its place.
struct TrayShell {
  // Shell_NotifyIconW: adds, changes or removes an icon; false when refused.
  std::function<bool(DWORD message, NOTIFYICONDATAW& data)> notify = {};
  // Opens a menu at a point and gives the chosen command, 0 for none.
  std::function<UINT(HMENU menu, POINT at, HWND owner)> show_menu = {};
};

// The real notification area and popup menus.
TrayShell system_tray_shell();

// The event behind a mouse message about the icon; nothing for other messages.
std::optional<TrayEvent> tray_event_for(UINT mouse_message);

// `text` in at most `max_units` UTF-16 units, never half a surrogate pair.
std::wstring clipped_text(const std::string& text, size_t max_units);

// `text` as an icon's tooltip: at most 127 UTF-16 units, never half a surrogate pair.
std::wstring tooltip_text(const std::string& text);

// What changes the icon that `icon` describes into showing `notification` in
// its balloon: the info fields alone, each clipped to its room.
NOTIFYICONDATAW balloon_for(const NOTIFYICONDATAW& icon, const Notification& notification);

class NotifyIcon {
 public:
  struct Handlers {
    std::function<void(const std::string& item_id)> menu_chosen = {};
    std::function<void(const TrayEvent& event)> pointer = {};
  };

  // Puts the icon in the notification area. Event-loop thread only; why the icon,
  // its window or its menu could not be made.
  static Result<std::unique_ptr<NotifyIcon>> create(const TrayConfig& config, Handlers handlers, TrayShell shell);
  // Takes the icon out of the notification area, then destroys its window.
  ~NotifyIcon();
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;

  // Replaces the tooltip. Event-loop thread only.
  void set_tooltip(const std::string& text);
  // Shows `notification` in the icon's balloon; fails when the notification
  // area refused it. Event-loop thread only.
  Status notify(const Notification& notification);
  // The hidden window that receives the icon's messages.
  HWND window() const { return window_; }
  // True while the notification area holds the icon: false after Explorer
  // started again and refused to take it back.
  bool shown() const { return shown_; }

 private:
  NotifyIcon(const TrayConfig& config, Handlers handlers, TrayShell shell);
  // Fills in what the notification area is told about the icon.
  void describe(const std::string& tooltip);
  bool add();
  void write_tooltip(const std::string& text);
  void on_pointer(UINT mouse_message);
  void open_menu();
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  const Handlers handlers_;
  const TrayShell shell_;
  const bool menu_on_left_click_;
  const UINT taskbar_created_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  std::unique_ptr<PopupMenu> menu_;
  NOTIFYICONDATAW data_{};
  bool shown_ = false;
};

}  // namespace orvane::desktop::win32
