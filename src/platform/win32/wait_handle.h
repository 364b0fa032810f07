// What a WaitHandle holds on Windows, for the platform code that makes them.
#pragma once

#include <windows.h>

#include "platform/wait.h"
#include "platform/win32/unique_handle.h"

namespace orvane::platform {

// A kernel object that is signalled once its event has happened (a process, an event).
struct WaitHandle::Native {
  win32::UniqueHandle handle;
};

namespace win32 {

// A handle on a copy of `handle` that may only be waited for; the caller
// keeps its own. Empty when `handle` is none or cannot be copied.
WaitHandle wait_handle_for(HANDLE handle);

}  // namespace win32
}  // namespace orvane::platform
