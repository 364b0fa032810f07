/*
 * Lists the bridge operations granted to the main window and joins them into one grants value. The
 * names stand in one constant array per module, a table gathers views of those arrays, and
 * shell_grants walks the table to fill the operations in its order. It adds the label of the one
 * window they apply to and the URL patterns. This is an allow list: a name that stands in none of
 * the arrays is not granted.
 */
#include "shell/web_grants.h"

#include <span>
#include <string_view>

#include "shell/main_window.h"

namespace orvane {
namespace {

constexpr std::string_view APPLICATION[] = {
    "application.name",         "application.version",          "application.identifier",
    "application.package_kind", "application.facility_version", "application.supports_multiple_windows",
    "application.add_listener", "application.remove_listener",
};

constexpr std::string_view EVENTS[] = {"events.emit", "events.emit_to", "events.listen", "events.unlisten"};

constexpr std::string_view IMAGES[] = {
    "images.from_bytes", "images.from_file", "images.from_rgba", "images.rgba", "images.size",
};

constexpr std::string_view MENUS[] = {
    "menus.create_menu",
    "menus.create_submenu",
    "menus.create_item",
    "menus.create_check_item",
    "menus.insert_item",
    "menus.append_item",
    "menus.prepend_item",
    "menus.remove_item",
    "menus.text",
    "menus.set_text",
    "menus.icon",
    "menus.set_icon",
    "menus.is_enabled",
    "menus.set_enabled",
    "menus.is_checked",
    "menus.set_checked",
    "menus.accelerator",
    "menus.set_accelerator",
    "menus.popup",
    "menus.set_as_application_menu",
    "menus.set_as_window_menu",
    "menus.set_as_help_menu",
};

constexpr std::string_view PATHS[] = {
    "paths.basename", "paths.dirname",   "paths.extname", "paths.is_absolute",
    "paths.join",     "paths.normalize", "paths.resolve", "paths.resolve_directory",
};

constexpr std::string_view RESOURCES[] = {"resources.release"};

constexpr std::string_view TRAY[] = {
    "tray.create",
    "tray.find",
    "tray.find_default",
    "tray.remove",
    "tray.set_icon",
    "tray.set_icon_as_template",
    "tray.set_menu",
    "tray.set_title",
    "tray.set_tooltip",
    "tray.set_visible",
    "tray.set_menu_on_left_click",
    "tray.set_icon_folder",
};

constexpr std::string_view WEBVIEWS[] = {
    "webviews.list",
    "webviews.position",
    "webviews.size",
    "webviews.toggle_developer_tools",
};

constexpr std::string_view WINDOWS[] = {
    "windows.list",
    "windows.title",
    "windows.theme",
    "windows.inner_position",
    "windows.outer_position",
    "windows.inner_size",
    "windows.outer_size",
    "windows.scale_factor",
    "windows.current_monitor",
    "windows.primary_monitor",
    "windows.available_monitors",
    "windows.monitor_from_point",
    "windows.cursor_position",
    "windows.is_fullscreen",
    "windows.is_minimized",
    "windows.is_maximized",
    "windows.is_focused",
    "windows.is_decorated",
    "windows.is_resizable",
    "windows.is_maximizable",
    "windows.is_minimizable",
    "windows.is_closable",
    "windows.is_visible",
    "windows.is_enabled",
    "windows.is_always_on_top",
    "windows.is_always_on_bottom",
    "windows.is_on_all_workspaces",
    "windows.toggle_maximize",
};

// open_url works together with the url_scope set in shell_grants: this entry grants the operation,
// the scope says for which addresses.
constexpr std::string_view OPENER[] = {"opener.open_url", "opener.reveal_in_file_manager"};

// A new module array must be named here as well, or its operations are not granted. The spans only
// point into the arrays above, whose static storage lives as long as the program.
constexpr std::span<const std::string_view> MODULES[] = {
    APPLICATION, EVENTS, IMAGES, MENUS, PATHS, RESOURCES, TRAY, WEBVIEWS, WINDOWS, OPENER,
};

}  // namespace

desktop::Grants shell_grants() {
  // A URL must fit one of these four patterns; one with another scheme, such as file:, fits none.
  desktop::Grants grants{
      .window_label = MAIN_WINDOW,
      .operations = {},
      .url_scope = {"mailto:*", "tel:*", "http://*", "https://*"},
  };
  // In the order of MODULES this adds 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 28 + 2 = 94 names, the
  // count given in the header, which has to change with the arrays.
  for (const auto module : MODULES)
    for (const auto operation : module) grants.operations.emplace_back(operation);
  return grants;
}

}  // namespace orvane
