// The service commands of the tray menu: start, stop and restart the Engine.
#pragma once

#include <chrono>
#include <memory>

#include "desktop/app.h"
#include "engine/engine_context.h"
#include "engine/engine_state.h"

namespace orvane {

enum class ServiceCommand { start, stop, restart };

inline constexpr const char* START_FAILED_LINE = "[svc] start: 引擎拉起失败";

// Queues `command` for the application's one command worker and returns at
// once; commands run one after another, and a command that already waits
// takes the place of the same one chosen again. Does nothing when no
// EngineState is registered.
void run_service_command(const desktop::AppHandle& app, const EngineContext& context, ServiceCommand command);

// The start procedure: nothing when a healthy Engine answers; otherwise kill
// a port holder that does not answer the health check, then launch. A holder
// that is not our Engine is left alone, and nothing is launched. False when
// nothing was launched or the launch failed, so that nobody waits for a port
// that no launch of ours opens.
bool service_start(const EngineContext& context, EngineState& state);

// The worker bodies, each blocking until its sequence is done.
void start_worker(const desktop::AppHandle& app, const EngineContext& context, EngineState& state);
void stop_worker(const desktop::AppHandle& app, const EngineContext& context, EngineState& state);
void restart_worker(const desktop::AppHandle& app, const EngineContext& context, EngineState& state);

}  // namespace orvane
