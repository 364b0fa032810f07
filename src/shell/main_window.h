// What the Shell does to its one window, labelled "main".
#pragma once

#include "desktop/app.h"

namespace orvane {

inline constexpr const char* MAIN_WINDOW = "main";

// Shows the main window, restores it and brings it to the front; errors are dropped.
void show_main_window(const desktop::AppHandle& app);

// Turns a close request into hiding the window; every other event is ignored.
void handle_window_event(desktop::Window& window, desktop::WindowEvent& event);

// Reloads the page shown in the window; the result is ignored.
void reload_page(desktop::Window& window);

}  // namespace orvane
