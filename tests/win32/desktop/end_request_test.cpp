// Ending the Shell from outside: the installer's end request, found by the
// window class and the registered message the installer uses, and the
// session's end. Either is the tray's quit: its line, the quit flag, exit
// code 0, and an Engine left running.
#include "desktop/win32/end_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine_state.h"
#include "platform/process.h"
#include "shell/quit.h"
#include "support/capture_log.h"
#include "support/win32/helper_program.h"
#include "win32/desktop/app_scene.h"

namespace orvane::desktop::win32 {
namespace {

constexpr const char* QUIT_LINE = "[shell] quit -> 关闭界面，引擎后台常驻(不 kill)";

// How a request reaches the Shell's window; false when the window was not found.
using Delivery = bool (*)(HWND window);

bool installer_request(HWND) {
  // As the installer does it: the window by its class, the request posted.
  const HWND found = ::FindWindowExW(nullptr, nullptr, END_REQUEST_WINDOW_CLASS, nullptr);
  return found != nullptr && ::PostMessageW(found, ::RegisterWindowMessageW(END_REQUEST_MESSAGE), 0, 0);
}

bool session_end(HWND window) {
  if (::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP) != TRUE) return false;
  ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
  return true;
}

bool session_end_called_off(HWND window) {
  ::SendMessageW(window, WM_ENDSESSION, FALSE, 0);
  return true;
}

struct EndCase {
  const char* name;
  Delivery deliver;
  bool quits;
};

class EndRequest : public testing::TestWithParam<EndCase>, protected test::AppScene {
 protected:
  ~EndRequest() override {
    if (engine) platform::kill_process_tree(engine->pid());
  }

  // The Shell's part of start-up that quitting relies on: the shared state, and an Engine running.
  Status start_shell() {
    auto started = platform::spawn_process({test::helper_path(), {"silent"}, {}});
    if (!started.ok()) return Status::failure("cannot start the Engine stand-in");
    engine.emplace(std::move(*started));
    app = std::make_shared<Win32App>(test::main_window_config(), BackendOptions{.start_environment = answering_runtime()});
    return app->start({.setup =
                           [this](const AppHandle& handle) {
                             handle->state().manage(state);
                             return Status::success();
                           },
                       .on_end_request = quit_shell});
  }

  std::shared_ptr<EngineState> state = std::make_shared<EngineState>();
  std::optional<platform::ChildProcess> engine;
};

TEST_P(EndRequest, IsTheTraysQuitLeavingTheEngineRunning) {
  const test::CapturedLog log;
  ASSERT_TRUE(start_shell().ok());
  const HWND window = ::FindWindowExW(nullptr, nullptr, END_REQUEST_WINDOW_CLASS, nullptr);
  ASSERT_NE(window, nullptr) << "the Shell's window for end requests";
  ASSERT_TRUE(GetParam().deliver(window));
  if (!GetParam().quits) {
    // Nothing ends: a request of our own is the only one left in the queue.
    ASSERT_TRUE(app->request_exit(5).ok());
    EXPECT_EQ(app->run_event_loop(), 5);
    EXPECT_EQ(log.count(QUIT_LINE), 0u);
    EXPECT_FALSE(state->shutting_down);
    return;
  }
  EXPECT_EQ(app->run_event_loop(), 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{QUIT_LINE});
  EXPECT_TRUE(state->shutting_down);
  EXPECT_FALSE(engine->try_exit_code()) << "the Engine keeps running";
}

INSTANTIATE_TEST_SUITE_P(Requests, EndRequest,
                         testing::Values(EndCase{"the_installers_request", installer_request, true},
                                         EndCase{"the_sessions_end", session_end, true},
                                         EndCase{"a_session_end_called_off", session_end_called_off, false}),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvane::desktop::win32
