// A window of the application, reachable from any thread.
#pragma once

#include <memory>
#include <string>

#include "desktop/status.h"

namespace orvane::desktop {

// Requests may come from any thread; the backend carries them out on the
// event-loop thread and reports whether they worked.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual Status show() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
  virtual Status hide() = 0;
  // Evaluates `script` in the window's web view; its result is not returned.
  virtual Status run_script(const std::string& script) = 0;
  // While the failure page of a failed load is on screen, or on its way there,
  // loads the address that failed again: its page shows if it answers now,
  // the failure page as it is now if not. Does nothing while any other page shows.
  virtual Status retry_failed_load() = 0;
  // Puts up the failure page, as it is now, in place of the page on screen,
  // at that page's address, as if its load had just failed: for a page that
  // stopped answering. retry_failed_load brings the page back later.
  virtual Status show_failure_page() = 0;
};

using WindowHandle = std::shared_ptr<Window>;

// An event of a window, delivered on the event-loop thread.
class WindowEvent {
 public:
  // quit_requested: the user asked, from the window, for the whole application to end.
  enum class Kind { close_requested, quit_requested, focused, unfocused, moved, resized, destroyed };

  explicit WindowEvent(Kind kind) : kind_(kind) {}

  Kind kind() const { return kind_; }
  // Refuses a close request: the window stays.
  void veto_close() { close_vetoed_ = true; }
  bool close_vetoed() const { return close_vetoed_; }

 private:
  Kind kind_;
  bool close_vetoed_ = false;
};

}  // namespace orvane::desktop
