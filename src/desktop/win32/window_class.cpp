/*
 * Completes the caller's `details` with size, procedure, module and name, then registers the class
 * under the running executable's module handle.
 */
#include "desktop/win32/window_class.h"

namespace orvane::desktop::win32 {

void register_window_class(const wchar_t* name, WNDPROC procedure, WNDCLASSEXW details) {
  details.cbSize = sizeof details;
  details.lpfnWndProc = procedure;
  details.hInstance = ::GetModuleHandleW(nullptr);
  details.lpszClassName = name;
  ::RegisterClassExW(&details);  // fails harmlessly when already registered
}

}  // namespace orvane::desktop::win32
