// The tray menu as the dbusmenu protocol describes it: a root with id 0 holding
// the entries, which get ids 1..n in their order.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "desktop/tray.h"

namespace orvane::desktop::gtk::tray {

// Names of the properties a caller asked for; empty means all of them.
using PropertyFilter = std::vector<std::string>;

class MenuLayout {
 public:
  // The layout of `entries`, in their order.
  explicit MenuLayout(std::vector<MenuEntry> entries);

  // True for the root and for every entry's id.
  bool has(int id) const;
  // The entry with this id; null for the root and unknown ids.
  const MenuEntry* entry(int id) const;
  // Every id, root first.
  std::vector<int> ids() const;

  // `(ia{sv}av)` for `id`, which must exist; children down to `depth` levels (-1: all).
  GVariant* layout(int id, int depth, const PropertyFilter& names) const;
  // `a{sv}` of the filtered properties of `id`, which must exist.
  GVariant* properties(int id, const PropertyFilter& names) const;
  // One property of `id` (which must exist) as a new floating variant, or null when it has none by that name.
  GVariant* property(int id, const std::string& name) const;

 private:
  std::vector<MenuEntry> entries_;
};

// `label` with its underscores doubled: dbusmenu reads a single one as an access-key marker.
std::string dbusmenu_label(const std::string& label);

}  // namespace orvane::desktop::gtk::tray
