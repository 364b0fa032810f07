// The start-up watch: brings the page back once the Engine's port opens.
#pragma once

#include <memory>

#include "desktop/app.h"
#include "engine/engine_context.h"
#include "shell/service_pages.h"

namespace orvane {

inline constexpr int STARTUP_WATCH_PROBES = 60;

// Waits for the port (60 probes, 500 ms apart), brings `main_window` (when
// given) from its failure page to the Engine's if the port opened, then
// updates the tray tooltip. Ends
// `phase` (when given) as the wait ends; a window left on the starting page
// by a port that never opened turns to the page that says so.
void startup_watch(const desktop::AppHandle& app, const EngineContext& context,
                   const desktop::WindowHandle& main_window, const std::shared_ptr<StartupPhase>& phase = nullptr);

}  // namespace orvane
