// One error type for every OS failure, and the one result type that carries
// a value or the error that prevented it, whatever the error's type.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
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

// Either a value or the error `E` that prevented it. An error of another
// type than the value's converts to a failed result on its own; otherwise
// (and for clarity anywhere) Result::failure makes one.
template <class T, class E = SystemError>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error)
    requires(!std::is_same_v<T, E>)
      : state_(std::in_place_index<1>, std::move(error)) {}
  static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const { return std::get<1>(state_); }

 private:
  template <std::size_t I, class V>
  Result(std::in_place_index_t<I> index, V&& held) : state_(index, std::forward<V>(held)) {}

  std::variant<T, E> state_;
};

// Success with nothing to give, or the error `E`.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  static Result success() { return Result(); }
  static Result failure(E error) { return Result(std::move(error)); }

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const E& error() const { return *error_; }

 private:
  Result() = default;
  explicit Result(E error) : error_(std::move(error)) {}

  std::optional<E> error_;
};

}  // namespace orvane::platform
