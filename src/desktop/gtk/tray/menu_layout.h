// The tray menu as the dbusmenu protocol describes it: a root with id 0 holding
// the entries, which get ids 1..n in their order.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>
#include <vector>

#include "desktop/tray.h"

namespace orvane::desktop::gtk::tray {

// The properties a caller asked for, kept as a set of the menu's own property
// names: a name the menu never has is dropped as it is read, so a caller's
// list costs no copy and no search per property.
class PropertyFilter {
 public:
  // Lets every property through, as an empty list of names asks.
  PropertyFilter() = default;
  // Adds `name` to what is asked for; from the first call on, only what was asked passes.
  void ask_for(std::string_view name);
  // True when the property `name` passes.
  bool wants(std::string_view name) const;

 private:
  bool named_ = false;
  unsigned asked_ = 0;  // one bit per known property
};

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
  // How many ids there are, the root's included: they run from 0 to id_count() - 1.
  std::size_t id_count() const;

  // `(ia{sv}av)` for `id`, which must exist; children down to `depth` levels (-1: all).
  GVariant* layout(int id, int depth, const PropertyFilter& names) const;
  // `a{sv}` of the filtered properties of `id`, which must exist.
  GVariant* properties(int id, const PropertyFilter& names) const;
  // One property of `id` (which must exist) as a new floating variant, or null when it has none by that name.
  GVariant* property(int id, std::string_view name) const;

 private:
  std::vector<MenuEntry> entries_;
};

// `label` with its underscores doubled: dbusmenu reads a single one as an access-key marker.
std::string dbusmenu_label(const std::string& label);

}  // namespace orvane::desktop::gtk::tray
