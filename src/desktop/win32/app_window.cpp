/*
 * Creates a top-level window, sizes it for its DPI and passes its messages to the content inside
 * and the event handler outside. create() registers the class, builds the object and then makes
 * the native window, whose messages come back through procedure() to handle_message(). Requests
 * such as show() and run_script() go through act(), which gives them the handle. Much hangs on
 * window_ and content_, either of which may be null: content arrives through hold() after creation
 * and is dropped on WM_DESTROY, before the destroyed event goes out.
 */
#include "desktop/win32/app_window.h"

#include <shellscalingapi.h>

#include "desktop/win32/wide_text.h"
#include "desktop/win32/window_class.h"
#include "desktop/win32/window_geometry.h"

namespace orvane::desktop::win32 {
namespace {

constexpr const wchar_t* WINDOW_CLASS = L"OrvaneAppWindow";
// Creation and both outer_size() calls must use the same two style values, or the frame added to
// the content size would not be the one the window has.
constexpr DWORD STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD EXTENDED_STYLE = 0;
// The icon group of the program's resources that Explorer shows.
constexpr WORD PROGRAM_ICON = 1;

void register_class(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW details{};
  details.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A class brush may be given as a system colour index plus one, so that index 0 is not taken for
  // a null brush.
  details.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  details.hIcon = static_cast<HICON>(
      ::LoadImageW(instance, MAKEINTRESOURCEW(PROGRAM_ICON), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  register_window_class(WINDOW_CLASS, procedure, details);
}

// The DPI that sizes our windows on `monitor`: its own only when this thread
// is per-monitor aware; otherwise the system scales the window itself.
UINT creation_dpi(HMONITOR monitor) {
  const auto awareness = ::GetAwarenessFromDpiAwarenessContext(::GetThreadDpiAwarenessContext());
  if (awareness == DPI_AWARENESS_UNAWARE) return USER_DEFAULT_SCREEN_DPI;
  if (awareness == DPI_AWARENESS_SYSTEM_AWARE) return ::GetDpiForSystem();
  UINT dpi_x = USER_DEFAULT_SCREEN_DPI;
  UINT dpi_y = USER_DEFAULT_SCREEN_DPI;
  return SUCCEEDED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) ? dpi_x : USER_DEFAULT_SCREEN_DPI;
}

struct Placement {
  POINT origin;
  PixelSize outer;
};

// The window's place: its content area scaled for the primary monitor, centred in its work area.
Placement placement_for(const WindowConfig& config) {
  // The primary monitor's top left corner is the origin of the virtual screen, so this point falls
  // on it.
  const HMONITOR monitor = ::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(monitor, &info);
  const UINT dpi = creation_dpi(monitor);
  const PixelSize outer = outer_size(physical_size({config.width, config.height}, dpi), STYLE, EXTENDED_STYLE, dpi);
  const POINT origin = config.centered ? centred_origin(info.rcWork, outer) : POINT{CW_USEDEFAULT, CW_USEDEFAULT};
  return {origin, outer};
}

}  // namespace

AppWindow::AppWindow(const WindowConfig& config, WindowEventHandler on_event)
    : LabelledWindow(config.label, std::move(on_event)), min_width_(config.min_width), min_height_(config.min_height) {}

Result<std::shared_ptr<AppWindow>> AppWindow::create(const WindowConfig& config, HICON small_icon,
                                                     WindowEventHandler on_event) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  register_class(instance, procedure);
  // The object must exist first, because messages arrive while CreateWindowExW is still running.
  // The private constructor rules out make_shared.
  std::shared_ptr<AppWindow> window(new AppWindow(config, std::move(on_event)));
  const Placement place = placement_for(config);
  // The procedure learns its object from the creation parameter, before the first message that needs it.
  ::CreateWindowExW(EXTENDED_STYLE, WINDOW_CLASS, to_wide(config.title).c_str(), STYLE, place.origin.x, place.origin.y,
                    place.outer.width, place.outer.height, nullptr, nullptr, instance, window.get());
  // The call's result is not kept: window_ is filled through the member pointer that procedure()
  // passes on, so null here means that creation failed.
  if (window->window_ == nullptr)
    return "cannot create the window \"" + config.label + "\", error " + std::to_string(::GetLastError());
  if (small_icon != nullptr)
    ::SendMessageW(window->window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
  return window;
}

AppWindow::~AppWindow() { close(); }

void AppWindow::hold(std::unique_ptr<WindowContent> content) {
  content_ = std::move(content);
  // WM_SIZE messages sent before now found no content to fit, so the current area is applied here.
  fit_content();
}

void AppWindow::present() {
  if (window_ == nullptr) return;
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
}

void AppWindow::close() {
  // DestroyWindow sends WM_DESTROY before it returns, so the content is gone by then; WM_CLOSE and
  // its veto are skipped. It works only on the thread that created the window.
  if (window_ != nullptr) ::DestroyWindow(window_);
}

Status AppWindow::act(const Action& action) {
  return carry_out([&] { return action(window_); });
}

Status AppWindow::show() {
  return act([this](HWND window) {
    ::ShowWindow(window, SW_SHOW);
    if (content_) content_->set_visible(true);
    return Status::success();
  });
}

Status AppWindow::unminimize() {
  return act([](HWND window) {
    // SW_RESTORE would also shrink a maximised window to its normal size, hence the check.
    if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
    return Status::success();
  });
}

Status AppWindow::set_focus() {
  return act([](HWND window) {
    // Windows lets only the foreground process (or one it allows, such as
    // the owner of a clicked notification icon) take the foreground.
    if (::SetForegroundWindow(window)) return Status::success();
    return Status::failure("the system kept the window from the foreground");
  });
}

Status AppWindow::hide() {
  // Only the window goes out of sight: the web view keeps its page, resting.
  return act([this](HWND window) {
    ::ShowWindow(window, SW_HIDE);
    if (content_) content_->set_visible(false);
    return Status::success();
  });
}

Status AppWindow::run_script(const std::string& script) {
  // The lambda below borrows this string by reference, so carry_out must be done with it before
  // run_script() returns.
  const std::wstring wide = to_wide(script);
  return act(
      [&](HWND) { return content_ ? content_->run_script(wide) : Status::failure("the window has no web view"); });
}

Status AppWindow::retry_failed_load() {
  return act([&](HWND) { return content_ ? content_->retry_failed_load() : Status::success(); });
}

Status AppWindow::show_failure_page() {
  return act([&](HWND) { return content_ ? content_->show_failure_page() : Status::success(); });
}

void AppWindow::fit_content() {
  RECT area{};
  if (content_ && window_ != nullptr && !::IsIconic(window_) && ::GetClientRect(window_, &area)) content_->fit(area);
}

void AppWindow::limit_size(MINMAXINFO& limits) const {
  if (min_width_ <= 0 && min_height_ <= 0) return;
  const UINT dpi = ::GetDpiForWindow(window_);
  const PixelSize outer = outer_size(physical_size({min_width_, min_height_}, dpi), STYLE, EXTENDED_STYLE, dpi);
  // Each limit is set on its own: with a minimum width of 400 and a minimum height of 0, only x
  // changes and y keeps the system's value.
  if (min_width_ > 0) limits.ptMinTrackSize.x = outer.width;
  if (min_height_ > 0) limits.ptMinTrackSize.y = outer.height;
}

void AppWindow::follow_dpi_change(const RECT& suggested) {
  // The system's suggestion keeps the window's look on the new monitor.
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT AppWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      limit_size(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) fit_content();
      return 0;
    case WM_MOVE:
      if (content_) content_->window_moved();
      return 0;
    case WM_SETFOCUS:
      if (content_) content_->take_focus();
      return 0;
    case WM_DPICHANGED:
      follow_dpi_change(*reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_CLOSE:
      // After a veto it is enough to return 0, since it is DefWindowProcW that would destroy the
      // window on WM_CLOSE.
      if (!deliver(WindowEvent::Kind::close_requested).close_vetoed()) ::DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // Child windows still exist during WM_DESTROY, so the content can shut down while its parent
      // is there, and the event handler then runs with no content left.
      content_.reset();
      deliver(WindowEvent::Kind::destroyed);
      return 0;
  }
  // WM_WINDOWPOSCHANGED has to get here: DefWindowProcW turns it into the WM_SIZE and WM_MOVE
  // handled above.
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK AppWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return owner_procedure(&AppWindow::window_, &AppWindow::handle_message, window, message, wparam, lparam);
}

}  // namespace orvane::desktop::win32
