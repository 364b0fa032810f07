// What a backend's window is alike on every desktop: its label, its events
// handed to the application, and its requests carried to the event-loop
// thread while it exists.
#pragma once

#include <functional>
#include <string>

#include "desktop/status.h"
#include "desktop/window.h"

namespace orvane::desktop {

// Hears every event of a window; called on the event-loop thread.
using WindowEventHandler = std::function<void(Window& window, WindowEvent& event)>;

class LabelledWindow : public Window {
 public:
  LabelledWindow(std::string label, WindowEventHandler on_event);
  LabelledWindow(const LabelledWindow&) = delete;
  LabelledWindow& operator=(const LabelledWindow&) = delete;

  const std::string& label() const final { return label_; }

 protected:
  // Whether the window still exists; event-loop thread only.
  virtual bool is_open() const = 0;
  // Runs `request` on the event-loop thread and gives its result; fails once the window is closed.
  Status carry_out(const std::function<Status()>& request);
  // Hands an event of `kind` to the handler and gives it back with the handler's answer. Event-loop thread only.
  WindowEvent deliver(WindowEvent::Kind kind);

 private:
  const std::string label_;
  const WindowEventHandler on_event_;
};

}  // namespace orvane::desktop
