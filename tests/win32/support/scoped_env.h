// Sets or unsets an environment variable for one test, restoring it afterwards.
// Only for code that runs before any thread of the test starts.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/win32/environment_variable.h"
#include "platform/win32/text.h"

namespace orvane::test {

class ScopedEnv {
 public:
  // `value` as UTF-16, so that a test can also set one that is not valid Unicode.
  ScopedEnv(const std::wstring& name, const std::optional<std::wstring>& value)
      : name_(name), previous_(platform::win32::environment_variable(name.c_str())) {
    apply(value);
  }
  ScopedEnv(const char* name, const std::optional<std::string>& value)
      : ScopedEnv(platform::win32::widen(name).value(),
                  value ? platform::win32::widen(*value) : std::optional<std::wstring>()) {}
  ~ScopedEnv() { apply(previous_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::wstring>& value) {
    ::SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
  }

  std::wstring name_;
  std::optional<std::wstring> previous_;
};

}  // namespace orvane::test
