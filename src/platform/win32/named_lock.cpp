#include "platform/named_lock.h"

#include <windows.h>

#include "platform/win32/system_error.h"
#include "platform/win32/text.h"
#include "platform/win32/unique_handle.h"

namespace orvane::platform {

// A named mutex in the namespace of our logon session, where every Shell of
// the user finds it. The system hands a mutex whose holder ended to the next
// waiter (abandoned), so a holder that died blocks nobody. Not inheritable.
struct NamedLock::Native {
  win32::UniqueHandle mutex;
  ~Native() {
    if (mutex.valid()) ::ReleaseMutex(mutex.get());
  }
};

NamedLock::NamedLock(std::unique_ptr<Native> native) : native_(std::move(native)) {}
NamedLock::NamedLock(NamedLock&&) noexcept = default;
NamedLock& NamedLock::operator=(NamedLock&&) noexcept = default;
NamedLock::~NamedLock() = default;

namespace {

Result<win32::UniqueHandle> open_mutex(const std::string& name, const std::string& operation) {
  const auto wide = win32::widen("Local\\" + name);
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || !wide || wide->find(L'\0') != std::wstring::npos)
    return win32::system_error(operation, ERROR_INVALID_NAME);
  win32::UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, wide->c_str()));
  if (!mutex.valid()) return win32::system_error(operation, ::GetLastError());
  return mutex;
}

Result<NamedLock> take(const std::string& name, DWORD wait_ms) {
  const std::string operation = "lock " + name;
  auto mutex = open_mutex(name, operation);
  if (!mutex) return mutex.error();
  const DWORD result = ::WaitForSingleObject(mutex->get(), wait_ms);
  if (result == WAIT_TIMEOUT) return win32::system_error(operation, WAIT_TIMEOUT);
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) return win32::system_error(operation, ::GetLastError());
  auto native = std::make_unique<NamedLock::Native>();
  native->mutex = std::move(*mutex);
  return NamedLock(std::move(native));
}

}  // namespace

Result<NamedLock> try_named_lock(const std::string& name) { return take(name, 0); }

Result<NamedLock> wait_for_named_lock(const std::string& name) { return take(name, INFINITE); }

bool lock_is_taken(const SystemError& error) { return error.code == WAIT_TIMEOUT; }

}  // namespace orvane::platform
