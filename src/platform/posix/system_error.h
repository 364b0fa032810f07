// Builds the SystemError that the POSIX platform code returns from an errno value.
#pragma once

#include <string>
#include <system_error>

#include "platform/error.h"

namespace orvane::platform::posix {

// A SystemError for `operation` with the OS's own text for the error number `code`.
inline SystemError system_error(std::string operation, int code) {
  return SystemError{std::move(operation), code, std::generic_category().message(code)};
}

}  // namespace orvane::platform::posix
