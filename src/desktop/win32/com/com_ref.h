// Ownership of the COM objects and strings that the runtime hands out.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <string>
#include <utility>

namespace orvane::desktop::win32::com {

// One reference to a COM interface (any struct whose vtable starts with
// UnknownSlots), released when the owner goes away.
template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already holds (an out parameter, a new object).
  static ComRef adopt(Interface* object) { return ComRef(object); }
  // Takes a reference of its own (an in parameter that must outlive the call).
  static ComRef retain(Interface* object) {
    if (object != nullptr) object->vtbl->unknown.AddRef(object);
    return ComRef(object);
  }

  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ComRef(const ComRef& other) : ComRef(retain(other.object_)) {}
  ComRef& operator=(const ComRef& other) { return *this = retain(other.object_); }
  ~ComRef() { reset(); }

  Interface* get() const { return object_; }
  Interface* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Releases the reference held, if any, and holds `object` instead.
  void reset(Interface* object = nullptr) {
    if (object_ != nullptr) object_->vtbl->unknown.Release(object_);
    object_ = object;
  }

 private:
  explicit ComRef(Interface* object) : object_(object) {}
  Interface* object_ = nullptr;
};

// The text of a string the runtime allocated for us, which is then freed.
inline std::wstring take_string(LPWSTR text) {
  std::wstring copy = text != nullptr ? std::wstring(text) : std::wstring();
  ::CoTaskMemFree(text);
  return copy;
}

}  // namespace orvane::desktop::win32::com
