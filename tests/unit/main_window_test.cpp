// What the Shell does with its window's events, on the in-memory desktop: a
// close request hides the window while a tray icon can bring it back and quits
// where none can; a quit request quits whatever the tray.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "desktop/memory/memory_app.h"
#include "engine/engine_state.h"
#include "shell/shell_config.h"

namespace orvane {
namespace {

using desktop::TrayPresence;
using desktop::WindowEvent;
using desktop::memory::MemoryApp;
using desktop::memory::Request;

struct WindowEventCase {
  const char* name;
  TrayPresence presence;
  WindowEvent::Kind kind;
  bool hides;
  bool quits;
  bool vetoed;
};

class ShellWindowEvents : public testing::TestWithParam<WindowEventCase> {};

TEST_P(ShellWindowEvents, HideOrQuit) {
  const WindowEventCase& c = GetParam();
  const auto app = std::make_shared<MemoryApp>(ShellConfig{});
  const auto state = std::make_shared<EngineState>();
  ASSERT_TRUE(app->start({.setup =
                              [&](const desktop::AppHandle& handle) {
                                handle->state().manage(state);
                                return desktop::Status::success();
                              },
                          .on_window_event = handle_window_event})
                  .ok());
  app->set_tray_presence(c.presence);

  const bool vetoed = app->deliver_window_event(MAIN_WINDOW, c.kind);

  const auto requests = app->journal().requests();
  const std::vector<Request> hidden{{MAIN_WINDOW, "hide", ""}};
  EXPECT_EQ(requests == hidden, c.hides) << testing::PrintToString(requests);
  EXPECT_EQ(app->exit_code(), c.quits ? std::optional<int>(0) : std::nullopt);
  // A quit leaves the Engine to itself: the monitor must not act on what it sees next.
  EXPECT_EQ(state->shutting_down.load(), c.quits);
  EXPECT_EQ(vetoed, c.vetoed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellWindowEvents,
                         testing::Values(WindowEventCase{"CloseWithTrayShownHides", TrayPresence::shown,
                                                         WindowEvent::Kind::close_requested, true, false, true},
                                         WindowEventCase{"CloseWithoutTrayQuits", TrayPresence::hidden,
                                                         WindowEvent::Kind::close_requested, false, true, true},
                                         // The desktop has not answered yet: hiding is reversible, quitting is not.
                                         WindowEventCase{"CloseBeforeTheTrayIsKnownHides", TrayPresence::unknown,
                                                         WindowEvent::Kind::close_requested, true, false, true},
                                         WindowEventCase{"QuitWithTrayShownQuits", TrayPresence::shown,
                                                         WindowEvent::Kind::quit_requested, false, true, false},
                                         WindowEventCase{"QuitWithoutTrayQuits", TrayPresence::hidden,
                                                         WindowEvent::Kind::quit_requested, false, true, false},
                                         WindowEventCase{"FocusChangesNothing", TrayPresence::hidden,
                                                         WindowEvent::Kind::focused, false, false, false},
                                         WindowEventCase{"DestroyedChangesNothing", TrayPresence::hidden,
                                                         WindowEvent::Kind::destroyed, false, false, false}),
                         [](const testing::TestParamInfo<WindowEventCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane
