// Where the tray's objects live on its connection; hosts look for the item at
// the first and read the second from the item's Menu property.
#pragma once

namespace orvane::desktop::gtk::tray {

inline constexpr const char* ITEM_PATH = "/StatusNotifierItem";
inline constexpr const char* MENU_PATH = "/MenuBar";

}  // namespace orvane::desktop::gtk::tray
