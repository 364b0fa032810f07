// Blocking until something happens, with a time limit: a process ends, another thread calls.
#pragma once

#include <chrono>
#include <memory>
#include <span>

namespace orvane::platform {

// Something a thread can block on until it is signalled: the end of a process,
// a wake-up call. It owns its own copy of the OS handle, so it stays valid
// whatever becomes of the object it was taken from. An empty one is never signalled.
class WaitHandle {
 public:
  struct Native;  // the OS's handle, defined by each platform

  WaitHandle();
  explicit WaitHandle(std::unique_ptr<Native> native);
  WaitHandle(WaitHandle&&) noexcept;
  WaitHandle& operator=(WaitHandle&&) noexcept;
  ~WaitHandle();

  const Native* native() const { return native_.get(); }

 private:
  std::unique_ptr<Native> native_;
};

// Blocks until one of `handles` is signalled or `timeout` has passed; true
// when one was. With no handle to wait for, it just sleeps.
bool wait_for_any(std::span<const WaitHandle> handles, std::chrono::milliseconds timeout);

// A wake-up call that any thread gives and another waits for through its
// handle. Calls are kept until cleared, so that a call made just before the
// wait still ends it at once.
class WakeEvent {
 public:
  struct Native;

  WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;
  ~WakeEvent();

  void wake();
  void clear();
  // A handle that is signalled while a call is kept; empty when the system gave no event.
  WaitHandle handle() const;

 private:
  std::unique_ptr<Native> native_;
};

}  // namespace orvane::platform
