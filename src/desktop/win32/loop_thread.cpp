#include "desktop/win32/loop_thread.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <utility>

#include "desktop/win32/window_class.h"

namespace orvane::desktop::win32 {
namespace {

using Task = LoopDispatcher::Task;

constexpr UINT RUN_TASK = WM_APP + 1;
constexpr const wchar_t* DISPATCHER_CLASS = L"OrvaneLoopDispatcher";

// The hidden window that receives the tasks while the loop is bound.
std::atomic<HWND> task_window = nullptr;

LRESULT CALLBACK task_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != RUN_TASK) return ::DefWindowProcW(window, message, wparam, lparam);
  const std::unique_ptr<Task> task(reinterpret_cast<Task*>(lparam));
  (*task)();
  return 0;
}

HWND make_task_window() {
  register_window_class(DISPATCHER_CLASS, task_window_procedure);
  // A window rather than the thread's queue: posted thread messages are lost
  // while a modal loop (a menu, a window being moved) runs; window messages
  // are dispatched by it. Message-only: it never shows and gets no broadcasts.
  return ::CreateWindowExW(0, DISPATCHER_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                           nullptr);
}

// The dispatcher calls this under its lock, so the window cannot go away meanwhile.
bool post_message(Task task) {
  const HWND window = task_window;
  if (window == nullptr) return false;
  auto* queued = new Task(std::move(task));
  if (::PostMessageW(window, RUN_TASK, 0, reinterpret_cast<LPARAM>(queued))) return true;
  delete queued;
  return false;
}

}  // namespace

Status bind_loop_thread() {
  HWND window = make_task_window();
  if (window == nullptr)
    return Status::failure("cannot create the UI thread's message window, error " + std::to_string(::GetLastError()));
  task_window = window;
  desktop::bind_loop_thread(post_message);
  return Status::success();
}

void end_loop_thread() {
  desktop::end_loop_thread();
  // Tasks still queued for it are dropped with it (their memory with the process).
  if (HWND window = task_window.exchange(nullptr); window != nullptr) ::DestroyWindow(window);
}

}  // namespace orvane::desktop::win32
