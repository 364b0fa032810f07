#include "desktop/win32/end_request.h"

#include <string>

#include "desktop/win32/window_class.h"

namespace orvane::desktop::win32 {

EndRequestWindow::EndRequestWindow(std::function<void()> on_request)
    : on_request_(std::move(on_request)), end_request_(::RegisterWindowMessageW(END_REQUEST_MESSAGE)) {}

Result<std::unique_ptr<EndRequestWindow>> EndRequestWindow::create(std::function<void()> on_request) {
  std::unique_ptr<EndRequestWindow> listener(new EndRequestWindow(std::move(on_request)));
  register_window_class(END_REQUEST_WINDOW_CLASS, procedure);
  // A hidden top-level window, not a message-only one: only top-level windows
  // hear of the session's end, and FindWindowEx finds them without a parent.
  ::CreateWindowExW(0, END_REQUEST_WINDOW_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                    ::GetModuleHandleW(nullptr), listener.get());
  if (listener->window_ == nullptr)
    return "cannot create the window for end requests, error " + std::to_string(::GetLastError());
  return listener;
}

EndRequestWindow::~EndRequestWindow() {
  if (window_ != nullptr) ::DestroyWindow(window_);
}

LRESULT EndRequestWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == end_request_ && end_request_ != 0) {
    on_request_();
    return 0;
  }
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The process may be ended as soon as this returns: the request's work
      // (its line above all) is done before that, the loop's end may not come.
      if (wparam) on_request_();
      return 0;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK EndRequestWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return owner_procedure(&EndRequestWindow::window_, &EndRequestWindow::handle_message, window, message, wparam, lparam);
}

}  // namespace orvane::desktop::win32
