// Builds the SystemError that the Windows platform code returns from an error number.
#pragma once

#include <windows.h>

#include <string>

#include "platform/error.h"

namespace orvane::platform::win32 {

// A SystemError for `operation` with the system's own text for `code`, on one line.
// Callers read GetLastError() into `code` first: building the operation text may change it.
SystemError system_error(std::string operation, DWORD code);

}  // namespace orvane::platform::win32
