// The tray icon's menu as a Win32 popup menu, and what its commands stand for.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/status.h"
#include "desktop/tray.h"

namespace orvane::desktop::win32 {

class PopupMenu {
 public:
  // Builds the menu: plain enabled text items and separators, in order; why
  // the system could not make it.
  static Result<std::unique_ptr<PopupMenu>> create(const std::vector<MenuEntry>& entries);
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  HMENU handle() const { return menu_; }
  // The identifier of the item behind `command`; nothing for 0 (no choice) or an unknown command.
  std::optional<std::string> item_for(UINT command) const;

 private:
  PopupMenu(HMENU menu, std::vector<std::string> item_ids) : menu_(menu), item_ids_(std::move(item_ids)) {}

  HMENU menu_;
  std::vector<std::string> item_ids_;  // command N is item_ids_[N - 1]
};

// Opens `menu` at `at` for `owner`, waits for the user and gives the chosen
// command, 0 when none was chosen.
UINT show_popup_menu(HMENU menu, POINT at, HWND owner);

}  // namespace orvane::desktop::win32
