#include "shell/main_window.h"

namespace orvane {

void show_main_window(const desktop::AppHandle& app) {
  const auto window = app->window(MAIN_WINDOW);
  if (!window) return;
  // All three always run: a failed step must not keep the window from the front.
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

void handle_window_event(desktop::Window& window, desktop::WindowEvent& event) {
  if (event.kind() != desktop::WindowEvent::Kind::close_requested) return;
  (void)window.hide();
  event.veto_close();
}

void reload_page(desktop::Window& window) { (void)window.run_script("location.reload()"); }

}  // namespace orvane
