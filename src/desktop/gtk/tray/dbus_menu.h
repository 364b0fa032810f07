// The tray menu exported as com.canonical.dbusmenu at /MenuBar; hosts draw it
// and report the item a user clicked.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/gtk/tray/exported_object.h"
#include "desktop/gtk/tray/menu_layout.h"
#include "desktop/gtk/tray/object_paths.h"
#include "desktop/status.h"

namespace orvane::desktop::gtk::tray {

// The menu object; unexported when destroyed.
class DbusMenu {
 public:
  // Exports `entries` on `connection`; a "clicked" item's identifier reaches `chosen`.
  static Result<std::unique_ptr<DbusMenu>> export_on(GDBusConnection* connection, std::vector<MenuEntry> entries,
                                                     std::function<void(const std::string&)> chosen);

 private:
  DbusMenu(std::vector<MenuEntry> entries, std::function<void(const std::string&)> chosen);
  void on_method(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
  void get_layout(GVariant* parameters, GDBusMethodInvocation* invocation) const;
  void get_group_properties(GVariant* parameters, GDBusMethodInvocation* invocation) const;
  void get_property(GVariant* parameters, GDBusMethodInvocation* invocation) const;
  void event(GVariant* parameters, GDBusMethodInvocation* invocation) const;
  void event_group(GVariant* parameters, GDBusMethodInvocation* invocation) const;
  void about_to_show(GVariant* parameters, GDBusMethodInvocation* invocation) const;
  void about_to_show_group(GVariant* parameters, GDBusMethodInvocation* invocation) const;
  // The identifier a "clicked" event on `id` chooses, or empty when it chooses nothing.
  std::string chosen_by(int id, const char* event_id) const;
  void deliver(const std::vector<std::string>& item_ids) const;
  static GVariant* property(const std::string& name);

  MenuLayout layout_;
  std::function<void(const std::string&)> chosen_;
  std::unique_ptr<ExportedObject> object_;
};

}  // namespace orvane::desktop::gtk::tray
