// One error type for every OS failure, and a small result type that carries it.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orvane::platform {

// An OS failure: what was attempted, the OS error number and the OS's own text for it.
struct SystemError {
  std::string operation;
  int code = 0;
  std::string message;

  // One line for diagnostics: "{operation}: {message} (os error {code})".
  std::string describe() const { return operation + ": " + message + " (os error " + std::to_string(code) + ")"; }
};

// Either a value or the SystemError that prevented it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(SystemError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const SystemError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, SystemError> state_;
};

}  // namespace orvane::platform
