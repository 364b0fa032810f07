// Registering the classes of this program's own windows.
#pragma once

#include <windows.h>

namespace orvane::desktop::win32 {

// Registers the class `name` of this module with `procedure`; `details` may
// add a cursor, a background or an icon. A class already registered stays as it is.
void register_window_class(const wchar_t* name, WNDPROC procedure, WNDCLASSEXW details = {});

}  // namespace orvane::desktop::win32
