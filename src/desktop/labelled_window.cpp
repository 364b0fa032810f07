#include "desktop/labelled_window.h"

#include <utility>

#include "desktop/loop_thread.h"

namespace orvane::desktop {

LabelledWindow::LabelledWindow(std::string label, WindowEventHandler on_event)
    : label_(std::move(label)), on_event_(std::move(on_event)) {}

Status LabelledWindow::carry_out(const std::function<Status()>& request) {
  return run_on_loop_thread([&] {
    if (!is_open()) return Status::failure("the window \"" + label_ + "\" is closed");
    return request();
  });
}

WindowEvent LabelledWindow::deliver(WindowEvent::Kind kind) {
  WindowEvent event(kind);
  if (on_event_) on_event_(*this, event);
  return event;
}

}  // namespace orvane::desktop
