#include "desktop/win32/ui_thread.h"

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "desktop/win32/window_class.h"

namespace orvane::desktop::win32 {
namespace {

constexpr UINT RUN_TASK = WM_APP + 1;
constexpr const wchar_t* DISPATCHER_CLASS = L"OrvaneUiDispatcher";

struct LoopState {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread::id ui_thread;
  HWND dispatcher = nullptr;
  bool ended = true;
};

// Never destroyed: worker threads may still wait on it while the process ends.
LoopState& loop_state() {
  static auto* const state = new LoopState;
  return *state;
}

LRESULT CALLBACK dispatcher_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != RUN_TASK) return ::DefWindowProcW(window, message, wparam, lparam);
  const std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
  (*task)();
  return 0;
}

HWND make_dispatcher() {
  register_window_class(DISPATCHER_CLASS, dispatcher_procedure);
  // A window rather than the thread's queue: posted thread messages are lost
  // while a modal loop (a menu, a window being moved) runs; window messages
  // are dispatched by it. Message-only: it never shows and gets no broadcasts.
  return ::CreateWindowExW(0, DISPATCHER_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                           nullptr);
}

// One awaited request; the caller waits until `done` or the loop's end.
struct Call {
  const std::function<Status()>* task;
  Status result = Status::failure("the event loop has ended");
  bool done = false;
};

void run_call(const std::shared_ptr<Call>& call) {
  auto& state = loop_state();
  {
    // The caller gave up once the loop ended, and with it the task's captures.
    std::lock_guard lock(state.mutex);
    if (state.ended) return;
  }
  Status result = (*call->task)();
  {
    std::lock_guard lock(state.mutex);
    call->result = std::move(result);
    call->done = true;
  }
  state.changed.notify_all();
}

// Posts under the state's lock, so that the dispatcher cannot go away meanwhile.
bool post_locked(LoopState& state, std::function<void()> task) {
  if (state.ended || state.dispatcher == nullptr) return false;
  auto* queued = new std::function<void()>(std::move(task));
  if (::PostMessageW(state.dispatcher, RUN_TASK, 0, reinterpret_cast<LPARAM>(queued))) return true;
  delete queued;
  return false;
}

}  // namespace

Status bind_ui_thread() {
  HWND dispatcher = make_dispatcher();
  if (dispatcher == nullptr)
    return Status::failure("cannot create the UI thread's message window, error " + std::to_string(::GetLastError()));
  auto& state = loop_state();
  std::lock_guard lock(state.mutex);
  state.ui_thread = std::this_thread::get_id();
  state.dispatcher = dispatcher;
  state.ended = false;
  return Status::success();
}

void end_ui_thread() {
  auto& state = loop_state();
  HWND dispatcher = nullptr;
  {
    std::lock_guard lock(state.mutex);
    state.ended = true;
    dispatcher = std::exchange(state.dispatcher, nullptr);
  }
  state.changed.notify_all();
  // Tasks still queued for it are dropped with it (their memory with the process).
  if (dispatcher != nullptr) ::DestroyWindow(dispatcher);
}

bool on_ui_thread() {
  auto& state = loop_state();
  std::lock_guard lock(state.mutex);
  return !state.ended && state.ui_thread == std::this_thread::get_id();
}

Status run_on_ui_thread(const std::function<Status()>& task) {
  if (on_ui_thread()) return task();
  auto& state = loop_state();
  const auto call = std::make_shared<Call>(Call{.task = &task});
  std::unique_lock lock(state.mutex);
  if (!post_locked(state, [call] { run_call(call); })) return Status::failure("the event loop is not running");
  state.changed.wait(lock, [&] { return call->done || state.ended; });
  return call->done ? call->result : Status::failure("the event loop has ended");
}

bool post_to_ui_thread(std::function<void()> task) {
  auto& state = loop_state();
  std::lock_guard lock(state.mutex);
  return post_locked(state, std::move(task));
}

}  // namespace orvane::desktop::win32
