// A kernel handle that is closed when its owner goes away.
#pragma once

#include <windows.h>

#include <utility>

namespace orvane::platform::win32 {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  // Some functions fail with NULL, others with INVALID_HANDLE_VALUE: both count as none.
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  // Closes the current handle (if any) and owns `handle` instead.
  void reset(HANDLE handle = nullptr) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace orvane::platform::win32
