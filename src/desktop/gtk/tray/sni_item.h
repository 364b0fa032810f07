// The StatusNotifierItem object at /StatusNotifierItem: the icon's properties
// for hosts, and the clicks hosts report.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/gtk/tray/exported_object.h"
#include "desktop/gtk/tray/object_paths.h"
#include "desktop/status.h"
#include "desktop/tray.h"

namespace orvane::desktop::gtk::tray {

// What hosts read from the item.
struct ItemContent {
  std::string id;
  std::string title;
  std::vector<Icon> icons;  // one picture at one or more sizes
  std::string icon_name;    // of the installed theme; empty for none
  std::string tooltip;
  bool item_is_menu = false;  // true: hosts open the menu on a left click
};

// The item object; unexported when destroyed.
class SniItem {
 public:
  // Exports the item on `connection`; Activate and SecondaryActivate reach `pointer`.
  static Result<std::unique_ptr<SniItem>> export_on(GDBusConnection* connection, ItemContent content,
                                                    std::function<void(const TrayEvent&)> pointer);

  // Changes the ToolTip property and tells hosts with NewToolTip.
  void set_tooltip(const std::string& text);

 private:
  SniItem(ItemContent content, std::function<void(const TrayEvent&)> pointer);
  void on_method(const std::string& method, GDBusMethodInvocation* invocation);
  GVariant* property(const std::string& name) const;
  GVariant* tooltip_value() const;

  ItemContent content_;
  std::function<void(const TrayEvent&)> pointer_;
  std::unique_ptr<ExportedObject> object_;
};

}  // namespace orvane::desktop::gtk::tray
