#include "desktop/win32/tray/popup_menu.h"

#include "desktop/win32/wide_text.h"

namespace orvane::desktop::win32 {

Result<std::unique_ptr<PopupMenu>> PopupMenu::create(const std::vector<MenuEntry>& entries) {
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return "cannot create the menu, error " + std::to_string(::GetLastError());
  std::vector<std::string> item_ids;
  for (const auto& entry : entries) {
    const bool added = entry.kind == MenuEntry::Kind::separator
                           ? ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)
                           : ::AppendMenuW(menu, MF_STRING, item_ids.size() + 1, to_wide(entry.label).c_str());
    if (!added) {
      std::string error = "cannot add \"" + entry.label + "\" to the menu, error " + std::to_string(::GetLastError());
      ::DestroyMenu(menu);
      return error;
    }
    if (entry.kind == MenuEntry::Kind::item) item_ids.push_back(entry.id);
  }
  return std::unique_ptr<PopupMenu>(new PopupMenu(menu, std::move(item_ids)));
}

PopupMenu::~PopupMenu() { ::DestroyMenu(menu_); }

std::optional<std::string> PopupMenu::item_for(UINT command) const {
  if (command == 0 || command > item_ids_.size()) return std::nullopt;
  return item_ids_[command - 1];
}

UINT show_popup_menu(HMENU menu, POINT at, HWND owner) {
  // The owner must be in front, or the menu stays open when the user clicks elsewhere.
  ::SetForegroundWindow(owner);
  const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                     (::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  const auto chosen = static_cast<UINT>(::TrackPopupMenuEx(menu, flags, at.x, at.y, owner, nullptr));
  // A message after the menu, or the next click on the icon opens it only for a moment.
  ::PostMessageW(owner, WM_NULL, 0, 0);
  return chosen;
}

}  // namespace orvane::desktop::win32
