// What the Shell does to its one window, labelled "main".
#pragma once

#include "desktop/app.h"

namespace orvane {

inline constexpr const char* MAIN_WINDOW = "main";

// Shows the main window, restores it and brings it to the front; errors are dropped.
void show_main_window(const desktop::AppHandle& app);

// A close request hides the window while a tray icon can bring it back (the
// first time in a run with a notice that the Shell runs on), and quits the
// Shell where no notification area shows one; a quit request always quits.
// Every other event is ignored.
void handle_window_event(const desktop::AppHandle& app, desktop::Window& window, desktop::WindowEvent& event);

// Reloads the page shown in the window; the result is ignored.
void reload_page(desktop::Window& window);

}  // namespace orvane
