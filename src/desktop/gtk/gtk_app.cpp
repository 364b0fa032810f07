// The GTK and WebKitGTK backend of the desktop: the application, its event
// loop, and the run from start-up to the process's end.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "desktop/gtk/app_window.h"
#include "desktop/gtk/graphics.h"
#include "desktop/gtk/gtk_backend.h"
#include "desktop/gtk/icon_image.h"
#include "desktop/gtk/system_services.h"
#include "desktop/gtk/tray/notify_icon.h"
#include "desktop/gtk/loop_thread.h"
#include "desktop/gtk/web_view_factory.h"
#include "platform/diagnostics.h"
#include "platform/posix/own_environment.h"

namespace orvane::desktop {
namespace gtk {
namespace {

// A tray icon as the application hands it out: usable from any thread, gone
// (its requests failing) once the run ends.
class TrayIconHandle final : public TrayIcon {
 public:
  explicit TrayIconHandle(std::unique_ptr<NotifyIcon> icon) : icon_(std::move(icon)) {}

  Status set_tooltip(const std::string& text) override {
    return run_on_loop_thread([&] {
      if (!icon_) return Status::failure("the tray icon is gone");
      icon_->set_tooltip(text);
      return Status::success();
    });
  }

  Status notify(const Notification& notification) override {
    return run_on_loop_thread([&] {
      if (!icon_) return Status::failure("the tray icon is gone");
      icon_->notify(notification);
      return Status::success();
    });
  }

  // Event-loop thread only.
  bool shown() const { return icon_ && icon_->shown(); }
  bool settled() const { return icon_ && icon_->settled(); }
  void remove() { icon_.reset(); }

 private:
  std::unique_ptr<NotifyIcon> icon_;
};

class GtkApp final : public App, public std::enable_shared_from_this<GtkApp> {
 public:
  GtkApp(GMainLoop* loop, std::string product_name) : loop_(loop), product_name_(std::move(product_name)) {}

  WindowHandle window(std::string_view label) override {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
  }

  Status create_tray(TrayConfig config) override {
    return run_on_loop_thread([&] {
      auto created = NotifyIcon::create(config, product_name_, tray_handlers(config));
      if (!created) return Status::failure("cannot create the tray icon: " + created.error());
      std::lock_guard lock(mutex_);
      trays_[config.id] = std::make_shared<TrayIconHandle>(std::move(*created));
      return Status::success();
    });
  }

  TrayHandle tray(std::string_view id) override {
    std::lock_guard lock(mutex_);
    const auto found = trays_.find(id);
    return found == trays_.end() ? nullptr : found->second;
  }

  TrayPresence tray_presence() override {
    std::lock_guard lock(mutex_);
    bool waiting = false;
    for (const auto& [id, icon] : trays_) {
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
    if (window(config.label)) return Status::failure("two windows are labelled \"" + config.label + "\"");
    // Built outside the lock: its signals may reach handlers that look windows up.
    auto opened = std::make_shared<AppWindow>(config, std::move(make_view), icon, window_handler(on_event));
    // A hidden window with no tray icon to bring it back would be lost to the user.
    opened->hide_only_while([self = weak_from_this()] {
      const auto app = self.lock();
      return app && app->tray_presence() == TrayPresence::shown;
    });
    std::lock_guard lock(mutex_);
    windows_.emplace(config.label, std::move(opened));
    return Status::success();
  }

  // Takes every window and tray icon down at the end of the run; event-loop thread only.
  void close_windows() {
    std::map<std::string, std::shared_ptr<AppWindow>, std::less<>> closing;
    std::map<std::string, std::shared_ptr<TrayIconHandle>, std::less<>> removing;
    {
      std::lock_guard lock(mutex_);
      closing = windows_;
      removing = trays_;
    }
    for (auto& [label, window] : closing) window->close();
    for (auto& [id, icon] : removing) icon->remove();
  }

  // The code of the exit request; read on the event-loop thread after the loop.
  int exit_code() const { return exit_code_; }

 private:
  // A window's events reach the application's handler, which holds the
  // application only while it runs.
  AppWindow::EventHandler window_handler(const decltype(AppHooks::on_window_event)& on_event) {
    if (!on_event) return {};
    return [self = weak_from_this(), on_event](Window& window, WindowEvent& event) {
      if (const auto app = self.lock()) on_event(app, window, event);
    };
  }

  // The icon's events reach the application's handlers; the handlers hold
  // the application only while they run.
  NotifyIcon::Handlers tray_handlers(const TrayConfig& config) {
    const std::weak_ptr<GtkApp> self = weak_from_this();
    return {
        .menu_chosen =
            [self, on_menu = config.on_menu_event](const std::string& id) {
              if (const auto app = self.lock(); app && on_menu) on_menu(app, id);
            },
        .pointer =
            [self, on_tray = config.on_tray_event](const TrayEvent& event) {
              if (const auto app = self.lock(); app && on_tray) on_tray(app, event);
            },
    };
  }

  GMainLoop* const loop_;
  const std::string product_name_;
  int exit_code_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<AppWindow>, std::less<>> windows_;
  std::map<std::string, std::shared_ptr<TrayIconHandle>, std::less<>> trays_;
};

// What the first turn of the event loop needs to build the application.
struct Startup {
  const AppConfig& config;
  AppHooks hooks;
  std::shared_ptr<GtkApp> app;
  std::shared_ptr<WebViewFactory> views;
};

[[noreturn]] void end_process(int code) {
  // Worker threads may still be running: end the process without running
  // static destructors under their feet. Only the output streams are flushed:
  // flushing all would wait for the lock of a stream a worker is blocked reading.
  // The log file's writer gets a moment to write the last lines.
  platform::drain_diagnostics();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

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
  startup.app->close_windows();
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
