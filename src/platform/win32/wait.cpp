#include "platform/wait.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wait_handle.h"

namespace orvane::platform {

WaitHandle::WaitHandle() = default;
WaitHandle::WaitHandle(std::unique_ptr<Native> native) : native_(std::move(native)) {}
WaitHandle::WaitHandle(WaitHandle&&) noexcept = default;
WaitHandle& WaitHandle::operator=(WaitHandle&&) noexcept = default;
WaitHandle::~WaitHandle() = default;

namespace win32 {

WaitHandle wait_handle_for(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return WaitHandle();
  const HANDLE self = ::GetCurrentProcess();
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(self, handle, self, &copy, SYNCHRONIZE, FALSE, 0)) return WaitHandle();
  auto native = std::make_unique<WaitHandle::Native>();
  native->handle.reset(copy);
  return WaitHandle(std::move(native));
}

}  // namespace win32

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The longest single wait there is: INFINITE itself would never time out.
constexpr milliseconds LONGEST_WAIT{INFINITE - 1};

// The handles to wait for, empty ones left out; the system takes at most
// MAXIMUM_WAIT_OBJECTS (64) in one wait, far more than any caller has.
std::vector<HANDLE> handles_to_wait_for(std::span<const WaitHandle> handles) {
  std::vector<HANDLE> natives;
  for (const auto& handle : handles) {
    if (handle.native() != nullptr && natives.size() < MAXIMUM_WAIT_OBJECTS)
      natives.push_back(handle.native()->handle.get());
  }
  return natives;
}

// Rounded up: a wait cut short by the timer's granularity is not taken for the end of the time.
DWORD time_left(steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
  return static_cast<DWORD>(std::clamp(left, milliseconds(0), LONGEST_WAIT).count());
}

bool is_signalled(DWORD result, std::size_t count) {
  // An abandoned mutex is signalled too, and now ours.
  return result - WAIT_OBJECT_0 < count || result - WAIT_ABANDONED_0 < count;
}

}  // namespace

// Waits may return before their time (the timer's granularity), so each goes
// on against one deadline until that has passed. A wait that fails outright
// (a handle closed meanwhile) sleeps out the rest, so that a caller that
// waits in a loop does not spin.
bool wait_for_any(std::span<const WaitHandle> handles, milliseconds timeout) {
  auto natives = handles_to_wait_for(handles);
  const auto deadline = steady_clock::now() + std::clamp(timeout, milliseconds(0), LONGEST_WAIT);
  for (;;) {
    const DWORD left = time_left(deadline);
    if (natives.empty()) {
      ::Sleep(left);
    } else {
      const auto count = static_cast<DWORD>(natives.size());
      const DWORD result = ::WaitForMultipleObjects(count, natives.data(), FALSE, left);
      if (is_signalled(result, natives.size())) return true;
      if (result == WAIT_FAILED) natives.clear();
    }
    if (left == 0 || steady_clock::now() >= deadline) return false;
  }
}

// A manual-reset event: a wait leaves it signalled, so that a call is kept
// until clear() and ends every wait meanwhile, whoever waits and however
// often, as an eventfd does on Linux. An auto-reset event would be reset by
// the first wait that saw it, and a wake given before a later wait would be lost.
struct WakeEvent::Native {
  win32::UniqueHandle event;
};

WakeEvent::WakeEvent() : native_(std::make_unique<Native>()) {
  native_->event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

WakeEvent::~WakeEvent() = default;

void WakeEvent::wake() {
  if (native_->event.valid()) ::SetEvent(native_->event.get());
}

void WakeEvent::clear() {
  if (native_->event.valid()) ::ResetEvent(native_->event.get());
}

WaitHandle WakeEvent::handle() const { return win32::wait_handle_for(native_->event.get()); }

}  // namespace orvane::platform
