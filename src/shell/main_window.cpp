#include "shell/main_window.h"

#include "shell/notices.h"
#include "shell/quit.h"

namespace orvane {

void show_main_window(const desktop::AppHandle& app) {
  const auto window = app->window(MAIN_WINDOW);
  if (!window) return;
  // All three always run: a failed step must not keep the window from the front.
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

void handle_window_event(const desktop::AppHandle& app, desktop::Window& window, desktop::WindowEvent& event) {
  using Kind = desktop::WindowEvent::Kind;
  if (event.kind() == Kind::quit_requested) return quit_shell(app);
  if (event.kind() != Kind::close_requested) return;
  // The window stays either way: hidden, or taken down with the rest by the exit.
  event.veto_close();
  // A hidden window with no icon to bring it back would leave only a kill to end
  // the Shell. While the desktop has not answered yet, hiding is the safe guess.
  if (app->tray_presence() == desktop::TrayPresence::hidden) return quit_shell(app);
  // Once per run, so that a window that seems gone is not taken for a quit.
  if (window.hide().ok()) notice_first_hide(app);
}

void reload_page(desktop::Window& window) { (void)window.run_script("location.reload()"); }

}  // namespace orvane
