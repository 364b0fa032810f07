// The desktop web-view facility: an application with windows, a tray, shared
// state and an event loop. Backends (gtk/, win32/, memory/) implement it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "desktop/app_config.h"
#include "desktop/state_registry.h"
#include "desktop/status.h"
#include "desktop/tray.h"
#include "desktop/window.h"

namespace orvane::desktop {

// The running application. Handles are cheap to copy and usable from any thread.
class App {
 public:
  virtual ~App() = default;

  // The window with this label, or null.
  virtual WindowHandle window(std::string_view label) = 0;
  // Puts a tray icon with its menu in the notification area for the rest of the run.
  virtual Status create_tray(TrayConfig config) { return Status::failure("no tray on this desktop: " + config.id); }
  // The tray icon with this identifier, or null.
  virtual TrayHandle tray(std::string_view id) = 0;
  // Whether a notification area shows one of the application's tray icons;
  // unknown while the desktop is still finding out. Event-loop thread only.
  virtual TrayPresence tray_presence() { return TrayPresence::unknown; }
  // Asks the event loop to end the run; the process then ends with `code`.
  // Fails when the event loop is already gone.
  virtual Status request_exit(int code) = 0;

  StateRegistry& state() { return state_; }

 private:
  StateRegistry state_;
};

using AppHandle = std::shared_ptr<App>;

// What the application does at the facility's fixed points.
struct AppHooks {
  // Called once on the event-loop thread after the configured windows exist;
  // an error ends the process.
  std::function<Status(const AppHandle&)> setup = {};
  // Called on the event-loop thread for every event of every window.
  std::function<void(const AppHandle& app, Window& window, WindowEvent& event)> on_window_event = {};
  // Called on the event-loop thread when the session ends or another program
  // (the installer) asks the application to end; without it nothing ends.
  std::function<void(const AppHandle&)> on_end_request = {};
  // Link clicks that ask for a new window open in the system's default handler.
  bool open_links_externally = false;
};

// Builds the application, creates its windows, calls setup and runs the event
// loop on the calling thread; the process ends from inside with the code of the
// exit request. Returns only when the application could not be built or run.
Status run_application(const AppConfig& config, AppHooks hooks);

}  // namespace orvane::desktop
