// A top-level window of the Win32 backend, filled by one piece of content
// (the web view): placed and sized for its monitor's DPI, kept above its
// minimum size, its close request handed to the application.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "desktop/app_config.h"
#include "desktop/labelled_window.h"

namespace orvane::desktop::win32 {

// What fills a window's client area; called on the event-loop thread.
class WindowContent {
 public:
  virtual ~WindowContent() = default;
  // The client area is now `area` (not called while the window is minimised).
  virtual void fit(const RECT& area) = 0;
  // The window moved on the screen.
  virtual void window_moved() = 0;
  // The window got the keyboard focus; the content should take it.
  virtual void take_focus() = 0;
  // Evaluates `script`, without waiting for its result.
  virtual Status run_script(const std::wstring& script) = 0;
  // Loads the address of a failed load again while its failure page shows; nothing otherwise.
  virtual Status retry_failed_load() = 0;
  // Puts up the failure page in place of the page on screen, as a failed load would.
  virtual Status show_failure_page() = 0;
  // The window was shown (true) or hidden (false); hidden content may rest.
  virtual void set_visible(bool visible) = 0;
};

class AppWindow final : public LabelledWindow {
 public:
  // Creates the window, hidden until present(), centred on the primary
  // monitor when asked to be. Event-loop thread only; why it could not.
  static Result<std::shared_ptr<AppWindow>> create(const WindowConfig& config, HICON small_icon,
                                                   WindowEventHandler on_event);
  ~AppWindow() override;

  Status show() override;
  Status unminimize() override;
  // Fails where the system keeps the window from the foreground.
  Status set_focus() override;
  // The content rests while the window is out of sight.
  Status hide() override;

  // Makes `content` fill the client area from now on. Event-loop thread only.
  void hold(std::unique_ptr<WindowContent> content);
  // These three are the content's to carry out.
  Status run_script(const std::string& script) override;
  Status retry_failed_load() override;
  Status show_failure_page() override;
  // Shows the window in front with the keyboard focus, as it opens. Event-loop thread only.
  void present();
  // Destroys the window for good. Event-loop thread only.
  void close();
  // The window's handle; null once it is gone. Event-loop thread only.
  HWND handle() const { return window_; }

 private:
  AppWindow(const WindowConfig& config, WindowEventHandler on_event);
  bool is_open() const override { return window_ != nullptr; }
  using Action = std::function<Status(HWND window)>;
  // Runs `action` on the event-loop thread while the window exists.
  Status act(const Action& action);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  void fit_content();
  void limit_size(MINMAXINFO& limits) const;
  void follow_dpi_change(const RECT& suggested);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  const int min_width_;
  const int min_height_;
  HWND window_ = nullptr;
  std::unique_ptr<WindowContent> content_;
};

}  // namespace orvane::desktop::win32
