// The GTK and WebKitGTK backend of the desktop: the application, its event
// loop, and the run from start-up to the process's end.
#include <gtk/gtk.h>

#include <cstdlib>

#include "desktop/app_core.h"
#include "desktop/end_process.h"
#include "desktop/gtk/app_window.h"
#include "desktop/gtk/graphics.h"
#include "desktop/gtk/gtk_backend.h"
#include "desktop/gtk/icon_image.h"
#include "desktop/gtk/loop_thread.h"
#include "desktop/gtk/system_services.h"
#include "desktop/gtk/tray/notify_icon.h"
#include "desktop/gtk/web_view_factory.h"
#include "desktop/tray_icon_handle.h"
#include "platform/diagnostics.h"
#include "platform/posix/own_environment.h"

namespace orvane::desktop {
namespace gtk {
namespace {

class GtkApp final : public AppCore<AppWindow, TrayIconHandle<NotifyIcon>> {
 public:
  GtkApp(GMainLoop* loop, std::string product_name) : loop_(loop), product_name_(std::move(product_name)) {}

  Status create_tray(TrayConfig config) override {
    return run_on_loop_thread([&] {
      auto created = NotifyIcon::create(config, product_name_,
                                        {.menu_chosen = menu_handler(config), .pointer = pointer_handler(config)});
      if (!created) return Status::failure("cannot create the tray icon: " + created.error());
      put_tray(config.id, std::make_shared<TrayIconHandle<NotifyIcon>>(std::move(*created)));
      return Status::success();
    });
  }

  TrayPresence tray_presence() override {
    bool waiting = false;
    for (const auto& icon : tray_icons()) {
      if (icon->shown()) return TrayPresence::shown;
      waiting = waiting || !icon->settled();
    }
    return waiting ? TrayPresence::unknown : TrayPresence::hidden;
  }

  Status request_exit(int code) override {
    return run_on_loop_thread([&] {
      if (!g_main_loop_is_running(loop_)) return Status::failure("the event loop has ended");
      exit_code_ = code;
      g_main_loop_quit(loop_);
      return Status::success();
    });
  }

  // Opens one window of the table; event-loop thread only.
  Status open_window(const WindowConfig& config, AppWindow::ViewMaker make_view, GdkPixbuf* icon,
                     const decltype(AppHooks::on_window_event)& on_event) {
    if (const Status free = check_label_free(config.label); !free.ok()) return free;
    // Built before it is filed: its signals may reach handlers that look windows up.
    auto opened = std::make_shared<AppWindow>(config, std::move(make_view), icon, window_handler(on_event));
    // A hidden window with no tray icon to bring it back would be lost to the user.
    opened->hide_only_while([self = weak_from_this()] {
      const auto app = self.lock();
      return app && app->tray_presence() == TrayPresence::shown;
    });
    put_window(std::move(opened));
    return Status::success();
  }

  // Takes every tray icon and window down at the end of the run; event-loop thread only.
  using AppCore::tear_down;

  // The code of the exit request; read on the event-loop thread after the loop.
  int exit_code() const { return exit_code_; }

 private:
  GMainLoop* const loop_;
  const std::string product_name_;
  int exit_code_ = 0;
};

// What the first turn of the event loop needs to build the application.
struct Startup {
  const AppConfig& config;
  AppHooks hooks;
  std::shared_ptr<GtkApp> app;
  std::shared_ptr<WebViewFactory> views;
};

[[noreturn]] void fail_setup(const std::string& error) {
  platform::write_diagnostic("setup failed: " + error);
  end_process(EXIT_FAILURE);
}

Status open_windows(Startup& startup) {
  GdkPixbuf* icon = pixbuf_from_icon(startup.config.window_icon);
  Status result = Status::success();
  for (const auto& config : startup.config.windows) {
    auto make_view = [views = startup.views, &config] { return views->make(config); };
    result = startup.app->open_window(config, make_view, icon, startup.hooks.on_window_event);
    if (!result.ok()) break;
  }
  if (icon != nullptr) g_object_unref(icon);
  return result;
}

// The windows come first, then the application's setup.
void open_and_set_up(Startup& startup) {
  if (const Status opened = open_windows(startup); !opened.ok()) fail_setup(opened.error());
  if (startup.hooks.setup) {
    if (const Status setup = startup.hooks.setup(startup.app); !setup.ok()) fail_setup(setup.error());
  }
}

// The loop is ready: the windows open once their navigation filters are, so
// that no first load goes out unguarded.
gboolean start(gpointer data) {
  auto& startup = *static_cast<Startup*>(data);
  startup.views->make_filters([&startup] { open_and_set_up(startup); });
  return G_SOURCE_REMOVE;
}

std::string no_display_cause() {
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0')
      return std::string("GTK cannot open the display ") + variable + "=\"" + value + "\"";
  }
  return "GTK cannot start: there is no display (DISPLAY is not set)";
}

// WebKit's memory pressure monitor in this process re-reads /proc/meminfo and
// our cgroup's files one byte per system call, about 150 calls a second: most
// of what a hidden window cost. Our one small page needs no system-wide memory
// watch; a value the user set is kept. The Engine and the update script are
// started without it, in the environment the Shell was started with.
void quiet_memory_monitor() { platform::posix::set_own_variable("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1"); }

Status start_toolkit(const Identity& identity) {
  // The program name becomes the window class and names WebKit's data directory.
  if (!identity.identifier.empty()) g_set_prgname(identity.identifier.c_str());
  if (!identity.product_name.empty()) g_set_application_name(identity.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Status::failure(no_display_cause());
  return Status::success();
}

bridge::Services services_for(const BackendOptions& options) {
  bridge::Services services = system_services();
  if (options.open_url) services.open_url = options.open_url;
  return services;
}

}  // namespace

Status run_application(const AppConfig& config, AppHooks hooks, BackendOptions options) {
  quiet_memory_monitor();  // before the toolkit starts threads that may read the environment
  if (!has_render_node(DRI_DIRECTORY)) keep_toolkit_off_software_gl();
  if (const Status started = start_toolkit(config.identity); !started.ok()) return started;
  auto views = std::make_shared<WebViewFactory>(
      config, WebViewParts{.bridge = std::make_shared<BridgeWorker>(config, services_for(options),
                                                                    std::move(options.on_bridge_request)),
                           .open_links_externally = hooks.open_links_externally,
                           .on_context_menu = std::move(options.on_context_menu),
                           .save_dialog = std::move(options.save_dialog),
                           .on_download = std::move(options.on_download),
                           .on_view = std::move(options.on_web_view)});
  if (const Status started = views->start(); !started.ok()) return started;
  if (const Status bound = bind_loop_thread(); !bound.ok()) return bound;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Startup startup{.config = config,
                  .hooks = std::move(hooks),
                  .app = std::make_shared<GtkApp>(loop, config.identity.product_name),
                  .views = std::move(views)};
  g_idle_add(start, &startup);
  g_main_loop_run(loop);
  end_loop_thread();
  startup.app->tear_down();
  gdk_display_flush(gdk_display_get_default());
  end_process(startup.app->exit_code());
}

WebKitWebView* web_view_of(Window& window) {
  auto* gtk_window = dynamic_cast<AppWindow*>(&window);
  return gtk_window ? gtk_window->web_view() : nullptr;
}

}  // namespace gtk

Status run_application(const AppConfig& config, AppHooks hooks) {
  return gtk::run_application(config, std::move(hooks), {});
}

}  // namespace orvane::desktop
