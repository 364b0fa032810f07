// Start-up: what the Shell does once the desktop's event loop is ready.
#pragma once

#include "desktop/app.h"

namespace orvane {

// Creates the shared EngineState, rolls back an unfinished update, reuses an
// Engine that holds the port or launches one, starts the engine monitor and
// the start-up watch, registers the state with the application and builds
// the tray. Runs on the event-loop thread.
desktop::Status setup_shell(const desktop::AppHandle& app);

}  // namespace orvane
