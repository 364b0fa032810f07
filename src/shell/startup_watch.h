// The start-up watch: brings the page back once the Engine's port opens.
#pragma once

#include "desktop/app.h"
#include "engine/engine_context.h"

namespace orvane {

inline constexpr int STARTUP_WATCH_PROBES = 60;

// Waits for the port (60 probes, 500 ms apart), reloads `main_window` if the
// port opened and a window was given, then updates the tray tooltip.
void startup_watch(const desktop::AppHandle& app, const EngineContext& context,
                   const desktop::WindowHandle& main_window);

}  // namespace orvane
