// Reading one environment variable as the system stores it: UTF-16.
#pragma once

#include <optional>
#include <string>

namespace orvane::platform::win32 {

// The value of `name` exactly as stored (lone surrogates included); nothing when unset.
std::optional<std::wstring> environment_variable(const wchar_t* name);

}  // namespace orvane::platform::win32
