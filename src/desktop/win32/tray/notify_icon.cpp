/*
 * Keeps an icon in the notification area and turns the shell's messages about it into handler
 * calls and menu choices. Creation builds the menu, the window and the image, describes them in
 * data_ and then adds the icon. Later messages arrive at the window procedure and go through
 * handle_message to on_pointer, which may open the menu. Adding, changing the tooltip, adding
 * again after an Explorer restart and removing all send data_, so it must stay current; a balloon
 * goes out in a copy of its own.
 */
#include "desktop/win32/tray/notify_icon.h"

#include <algorithm>

#include "desktop/win32/icon_image.h"
#include "desktop/win32/wide_text.h"
#include "desktop/win32/window_class.h"

namespace orvane::desktop::win32 {
namespace {

constexpr const wchar_t* TRAY_WINDOW_CLASS = L"OrvaneTrayWindow";
constexpr UINT ICON_MESSAGE = WM_APP + 2;
constexpr UINT ICON_ID = 1;

using Kind = TrayEvent::Kind;
using Button = TrayEvent::Button;
using State = TrayEvent::ButtonState;

}  // namespace

TrayShell system_tray_shell() {
  return {.notify = [](DWORD message, NOTIFYICONDATAW& data) { return ::Shell_NotifyIconW(message, &data) != FALSE; },
          .show_menu = show_popup_menu};
}

// A double click arrives in place of the second press, so a left one reads as click down, click
// up, double_click, click up.
std::optional<TrayEvent> tray_event_for(UINT mouse_message) {
  switch (mouse_message) {
    case WM_LBUTTONDOWN:
      return TrayEvent{Kind::click, Button::left, State::down};
    case WM_LBUTTONUP:
      return TrayEvent{Kind::click, Button::left, State::up};
    case WM_RBUTTONDOWN:
      return TrayEvent{Kind::click, Button::right, State::down};
    case WM_RBUTTONUP:
      return TrayEvent{Kind::click, Button::right, State::up};
    case WM_MBUTTONDOWN:
      return TrayEvent{Kind::click, Button::middle, State::down};
    case WM_MBUTTONUP:
      return TrayEvent{Kind::click, Button::middle, State::up};
    case WM_LBUTTONDBLCLK:
      return TrayEvent{Kind::double_click, Button::left, State::up};
    case WM_RBUTTONDBLCLK:
      return TrayEvent{Kind::double_click, Button::right, State::up};
    case WM_MBUTTONDBLCLK:
      return TrayEvent{Kind::double_click, Button::middle, State::up};
    case WM_MOUSEMOVE:
      // A move involves no button; left and up only fill the fields.
      return TrayEvent{Kind::move, Button::left, State::up};
  }
  return std::nullopt;
}

std::wstring clipped_text(const std::string& text, size_t max_units) {
  std::wstring wide = to_wide(text);
  if (wide.size() <= max_units) return wide;
  // With a limit of 127 and a pair at indexes 126 and 127, the cut moves back to 126 and the whole
  // pair goes.
  size_t cut = max_units;
  if (cut > 0 && IS_HIGH_SURROGATE(wide[cut - 1])) --cut;  // its low half would be cut off
  wide.resize(cut);
  return wide;
}

std::wstring tooltip_text(const std::string& text) {
  // The last unit of szTip is kept for the terminating zero.
  return clipped_text(text, ARRAYSIZE(NOTIFYICONDATAW{}.szTip) - 1);
}

NOTIFYICONDATAW balloon_for(const NOTIFYICONDATAW& icon, const Notification& notification) {
  NOTIFYICONDATAW balloon{};
  balloon.cbSize = sizeof balloon;
  balloon.hWnd = icon.hWnd;
  balloon.uID = icon.uID;
  // The window and the ID select the icon; with NIF_INFO alone, the shell leaves its image,
  // tooltip and callback message as they are.
  balloon.uFlags = NIF_INFO;
  const std::wstring title = clipped_text(notification.title, ARRAYSIZE(balloon.szInfoTitle) - 1);
  const std::wstring body = clipped_text(notification.body, ARRAYSIZE(balloon.szInfo) - 1);
  // Neither copy writes a terminator: the structure starts zeroed and each text is clipped to one
  // unit less than its array.
  std::copy(title.begin(), title.end(), balloon.szInfoTitle);
  std::copy(body.begin(), body.end(), balloon.szInfo);
  balloon.dwInfoFlags = notification.severity == Notification::Severity::warning ? NIIF_WARNING : NIIF_INFO;
  return balloon;
}

NotifyIcon::NotifyIcon(const TrayConfig& config, Handlers handlers, TrayShell shell)
    : handlers_(std::move(handlers)),
      shell_(std::move(shell)),
      menu_on_left_click_(config.menu_on_left_click),
      // Explorer broadcasts it when it starts again, with a notification area empty of our icon.
      taskbar_created_(::RegisterWindowMessageW(L"TaskbarCreated")) {}

// On an early return the destructor releases what the object already holds. The image in `bitmap`
// is not part of it until icon_ takes it, so until then it must be destroyed by hand.
Result<std::unique_ptr<NotifyIcon>> NotifyIcon::create(const TrayConfig& config, Handlers handlers, TrayShell shell) {
  std::unique_ptr<NotifyIcon> icon(new NotifyIcon(config, std::move(handlers), std::move(shell)));
  auto menu = PopupMenu::create(config.menu);
  if (!menu) return menu.error();
  icon->menu_ = std::move(*menu);
  // Checked even where the program's own icon is drawn: a malformed image is a fault of the caller.
  HICON bitmap = icon_from_rgba(config.icon);
  if (bitmap == nullptr) return std::string("the tray icon's image is empty or malformed");
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  register_window_class(TRAY_WINDOW_CLASS, procedure);
  // A hidden top-level window, not a message-only one: those miss the TaskbarCreated broadcast.
  ::CreateWindowExW(0, TRAY_WINDOW_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, icon.get());
  if (icon->window_ == nullptr) {
    // Read before DestroyIcon, which could replace the error code.
    const DWORD code = ::GetLastError();
    ::DestroyIcon(bitmap);
    return "cannot create the tray icon's window, error " + std::to_string(code);
  }
  // The notification area draws small icons at its monitor's scale: the
  // program's icon resource at that size, where the program has one.
  icon->icon_ = program_small_icon(::GetDpiForWindow(icon->window_));
  // One image is kept in icon_, which the destructor frees; the other is destroyed here.
  if (icon->icon_ == nullptr)
    icon->icon_ = bitmap;
  else
    ::DestroyIcon(bitmap);
  // Needs window_ and icon_ in place, and must come before add, which sends what it fills in.
  icon->describe(config.tooltip);
  if (!icon->add()) return "the notification area refused the icon \"" + config.id + "\"";
  return icon;
}

NotifyIcon::~NotifyIcon() {
  if (window_ != nullptr) {
    // Removed before its window goes: an icon left behind lingers until the pointer passes over it.
    shell_.notify(NIM_DELETE, data_);
    ::DestroyWindow(window_);
  }
  // Freed last, once the notification area no longer refers to it.
  if (icon_ != nullptr) ::DestroyIcon(icon_);
}

void NotifyIcon::describe(const std::string& tooltip) {
  data_.cbSize = sizeof data_;
  data_.hWnd = window_;
  data_.uID = ICON_ID;
  data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data_.uCallbackMessage = ICON_MESSAGE;
  data_.hIcon = icon_;
  write_tooltip(tooltip);
}

// Serves both the first add and the one after an Explorer restart, so shown_ reflects the latest
// attempt.
bool NotifyIcon::add() {
  shown_ = shell_.notify(NIM_ADD, data_);
  return shown_;
}

void NotifyIcon::write_tooltip(const std::string& text) {
  const std::wstring tip = tooltip_text(text);
  // Clears the tail of a longer old text: "Idle" written over "Syncing" would otherwise read
  // "Idleing".
  std::fill(std::begin(data_.szTip), std::end(data_.szTip), L'\0');
  std::copy(tip.begin(), tip.end(), data_.szTip);
}

void NotifyIcon::set_tooltip(const std::string& text) {
  write_tooltip(text);
  // Even if the shell refuses the change, data_ holds the new text and the next add sends it.
  shell_.notify(NIM_MODIFY, data_);
}

// A change of its own, not of data_: a balloon kept there would show again
// each time the icon is added back after Explorer starts again.
Status NotifyIcon::notify(const Notification& notification) {
  NOTIFYICONDATAW balloon = balloon_for(data_, notification);
  if (!shell_.notify(NIM_MODIFY, balloon)) return Status::failure("the notification area refused the balloon");
  return Status::success();
}

void NotifyIcon::on_pointer(UINT mouse_message) {
  const auto event = tray_event_for(mouse_message);
  if (!event) return;
  // Called before the menu opens, since show_menu does not return until the user is done with the
  // menu.
  if (handlers_.pointer) handlers_.pointer(*event);
  // Double clicks also carry the state up, so the kind is tested too; they never open the menu
  // themselves.
  const bool release = event->kind == Kind::click && event->state == State::up;
  if (release && (event->button == Button::right || (event->button == Button::left && menu_on_left_click_)))
    open_menu();
}

void NotifyIcon::open_menu() {
  POINT pointer{};
  ::GetCursorPos(&pointer);
  // Commands count items only, from 1: in a menu of Open, a separator and Quit, command 2 is Quit.
  // Command 0, a menu closed without a choice, gives no item and no call.
  const auto item = menu_->item_for(shell_.show_menu(menu_->handle(), pointer, window_));
  if (item && handlers_.menu_chosen) handlers_.menu_chosen(*item);
}

LRESULT NotifyIcon::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  // The shell puts the icon's ID in wparam and the mouse message in lparam.
  if (message == ICON_MESSAGE && wparam == ICON_ID) {
    on_pointer(LOWORD(lparam));
    return 0;
  }
  // The ID is 0 if registering the message failed. That equals WM_NULL, which show_popup_menu
  // posts to this window, so without the second test closing the menu would add the icon again.
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    add();
    return 0;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK NotifyIcon::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return owner_procedure(&NotifyIcon::window_, &NotifyIcon::handle_message, window, message, wparam, lparam);
}

}  // namespace orvane::desktop::win32
