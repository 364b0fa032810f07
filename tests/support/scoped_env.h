// Sets or unsets an environment variable for one test, restoring it afterwards.
// Only for code that runs before any thread of the test starts.
#pragma once

#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/environment_variable.h"
#include "platform/win32/text.h"
#else
#include <stdlib.h>
#endif

namespace orvane::test {

// The environment in the OS's own text: UTF-16 on Windows, bytes elsewhere.
namespace native_env {
#ifdef _WIN32
using Text = std::wstring;
inline std::optional<Text> from_utf8(const std::string& text) { return platform::win32::widen(text); }
inline std::optional<Text> read(const Text& name) { return platform::win32::environment_variable(name.c_str()); }
inline void write(const Text& name, const std::optional<Text>& value) {
  ::SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}
#else
using Text = std::string;
inline std::optional<Text> from_utf8(const std::string& text) { return text; }
inline std::optional<Text> read(const Text& name) {
  const char* value = getenv(name.c_str());
  return value ? std::optional<Text>(value) : std::nullopt;
}
inline void write(const Text& name, const std::optional<Text>& value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}
#endif
}  // namespace native_env

class ScopedEnv {
 public:
  // Name and value in the OS's own text, so that a test can also set a value
  // that is not valid Unicode.
  ScopedEnv(const native_env::Text& name, const std::optional<native_env::Text>& value)
      : name_(name), previous_(native_env::read(name)) {
    native_env::write(name_, value);
  }
  // Name and value as UTF-8.
  ScopedEnv(const char* name, const std::optional<std::string>& value)
      : ScopedEnv(native_env::from_utf8(name).value(), value ? native_env::from_utf8(*value) : std::nullopt) {}
  ~ScopedEnv() { native_env::write(name_, previous_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  native_env::Text name_;
  std::optional<native_env::Text> previous_;
};

}  // namespace orvane::test
