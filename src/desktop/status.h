// What the desktop's requests give: their value, or an error in words.
#pragma once

#include <string>

#include "platform/error.h"

namespace orvane::desktop {

template <class T>
using Result = platform::Result<T, std::string>;

// The outcome of a request that gives nothing back: success, or an error in words.
using Status = Result<void>;

}  // namespace orvane::desktop
