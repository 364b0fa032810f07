// The tray icon and its menu: show the window, start, stop or restart the service, quit.
#pragma once

#include <string>

#include "desktop/app.h"
#include "engine/engine_context.h"
#include "shell/shell_config.h"

namespace orvane {

// Item identifiers: the contract between the menu and its handler.
inline constexpr const char* MENU_SHOW = "show";
inline constexpr const char* MENU_START = "svc_start";
inline constexpr const char* MENU_STOP = "svc_stop";
inline constexpr const char* MENU_RESTART = "svc_restart";
inline constexpr const char* MENU_QUIT = "quit";

// Creates the tray icon with its menu and handlers, whose service commands
// work with `context`, with the icon and title of `config`; the first error
// ends the building.
desktop::Status build_tray(const desktop::AppHandle& app, const EngineContext& context, const ShellConfig& config);

// Acts on a chosen menu item by its exact identifier; others are ignored.
void handle_menu_event(const desktop::AppHandle& app, const EngineContext& context, const std::string& item_id);

// Shows the main window when the left button is released over the icon; nothing else.
void handle_tray_event(const desktop::AppHandle& app, const desktop::TrayEvent& event);

}  // namespace orvane
