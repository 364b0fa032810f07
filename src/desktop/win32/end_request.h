// The application's answer to being asked to end from outside: by the
// installer, which posts END_REQUEST_MESSAGE to the window of class
// END_REQUEST_WINDOW_CLASS of each Orvane.exe it replaces, and by Windows,
// which sends the session-end messages to every top-level window.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "desktop/status.h"

namespace orvane::desktop::win32 {

// The names the installer finds the window and the request by (packaging/windows/running.nsh).
inline constexpr const wchar_t* END_REQUEST_WINDOW_CLASS = L"OrvaneEndRequest";
inline constexpr const wchar_t* END_REQUEST_MESSAGE = L"Orvane.EndRequest";

class EndRequestWindow {
 public:
  // Opens the hidden window that calls `on_request` on the event-loop thread for
  // each end request; why it could not. Event-loop thread only.
  static Result<std::unique_ptr<EndRequestWindow>> create(std::function<void()> on_request);
  ~EndRequestWindow();
  EndRequestWindow(const EndRequestWindow&) = delete;
  EndRequestWindow& operator=(const EndRequestWindow&) = delete;

  HWND handle() const { return window_; }

 private:
  explicit EndRequestWindow(std::function<void()> on_request);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  const std::function<void()> on_request_;
  const UINT end_request_;
  HWND window_ = nullptr;
};

}  // namespace orvane::desktop::win32
