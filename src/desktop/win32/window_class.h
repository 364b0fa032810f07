// The classes of this program's own windows: registering them, and the
// procedure of a window that speaks for an object of ours.
#pragma once

#include <windows.h>

namespace orvane::desktop::win32 {

// Registers the class `name` of this module with `procedure`; `details` may
// add a cursor, a background or an icon. A class already registered stays as it is.
void register_window_class(const wchar_t* name, WNDPROC procedure, WNDCLASSEXW details = {});

// The procedure of a window that speaks for one `Owner`, the object handed to
// CreateWindowExW as its creation parameter: the owner's `handle` is the
// window's from WM_NCCREATE until WM_NCDESTROY, and every message in between
// goes to its `handler`; the messages outside get the default treatment.
template <class Owner>
LRESULT owner_procedure(HWND Owner::*handle, LRESULT (Owner::*handler)(UINT, WPARAM, LPARAM), HWND window,
                        UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    owner->*handle = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  auto* owner = reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (owner == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // The last message: from here on the owner no longer speaks for this handle.
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    owner->*handle = nullptr;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  return (owner->*handler)(message, wparam, lparam);
}

}  // namespace orvane::desktop::win32
