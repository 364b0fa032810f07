// Start-up: what the Shell does once the desktop's event loop is ready.
#pragma once

#include "desktop/app.h"
#include "engine/engine_context.h"
#include "shell/shell_config.h"

namespace orvane {

// Creates the shared EngineState, rolls back an unfinished update, reuses an
// Engine that holds the port or launches one, starts the engine monitor and
// the start-up watch, registers the state with the application and builds
// the tray, in the look that `config` gives the application. Runs on the
// event-loop thread. The supervisor's context is built here: 127.0.0.1:9876,
// the search inputs of this process read afresh at every use, and the system clock.
desktop::Status setup_shell(const desktop::AppHandle& app, const ShellConfig& config);

// The same start-up with a context of the caller's (tests give their own port and clock).
desktop::Status setup_shell_with(const desktop::AppHandle& app, const EngineContext& context,
                                 const ShellConfig& config);

}  // namespace orvane
