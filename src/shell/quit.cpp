#include "shell/quit.h"

#include "desktop/end_process.h"
#include "engine/engine_state.h"
#include "platform/diagnostics.h"

namespace orvane {

void quit_shell(const desktop::AppHandle& app) {
  if (const auto state = app->state().find<EngineState>()) state->shutting_down = true;
  log_line("[shell] quit -> 关闭界面，引擎后台常驻(不 kill)");
  if (app->request_exit(0).ok()) return;
  // The event loop is gone: nothing is left to clean up but the process.
  desktop::end_process(0);
}

}  // namespace orvane
