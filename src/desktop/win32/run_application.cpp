// The Win32 backend as the program's facility: the event-loop thread's apartment and
// message loop, and the run from start-up to the process's end.
#include <objbase.h>
#include <windows.h>

#include <cstdlib>

#include "desktop/end_process.h"
#include "desktop/win32/loop_thread.h"
#include "desktop/win32/runtime/environment_loader.h"
#include "desktop/win32/startup_failure.h"
#include "desktop/win32/win32_app.h"
#include "platform/diagnostics.h"
#include "platform/log_file.h"

namespace orvane::desktop {
namespace win32 {
namespace {

// A program started from Explorer has no standard error: its message would
// reach no one at once, even where the log file stands in for it.
bool has_standard_error() {
  const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
  return errors != nullptr && errors != INVALID_HANDLE_VALUE && !platform::log_file_stands_in_for_standard_error();
}

[[noreturn]] void fail_setup(const std::string& error, const std::string& product_name) {
  platform::write_diagnostic("setup failed: " + error);
  if (!has_standard_error()) tell_startup_failure(error, product_name);
  end_process(EXIT_FAILURE);
}

}  // namespace

Status run_application(const AppConfig& config, AppHooks hooks, BackendOptions options) {
  // One single-threaded apartment: the runtime calls back on the thread that made the web view.
  if (const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); FAILED(com))
    return Status::failure("COM cannot start on the UI thread: " + hresult_text(com));
  if (const Status bound = bind_loop_thread(); !bound.ok()) return bound;
  const auto app = std::make_shared<Win32App>(config, std::move(options));
  if (const Status started = app->start(std::move(hooks)); !started.ok())
    fail_setup(started.error(), config.identity.product_name);
  const int code = app->run_event_loop();
  end_loop_thread();
  app->tear_down();
  end_process(code);
}

}  // namespace win32

Status run_application(const AppConfig& config, AppHooks hooks) {
  return win32::run_application(config, std::move(hooks), {});
}

}  // namespace orvane::desktop
