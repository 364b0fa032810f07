// The tray menu, the tray icon's events and quitting, against the in-memory desktop.
#include "shell/quit.h"
#include "shell/tray_menu.h"

#include <gtest/gtest.h>

#include "desktop/memory/memory_app.h"
#include "engine/engine_process.h"
#include "shell/service_status.h"
#include "shell/tray_icon.h"
#include "shell/shell_config.h"
#include "support/capture_log.h"
#include "support/engine_fixture.h"
#include "support/virtual_clock.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using desktop::MenuEntry;
using desktop::TrayEvent;
using desktop::memory::MemoryApp;
using desktop::memory::Request;
using test::CapturedLog;
using test::wait_until;

// The requests made by one showing of the window, in order. Vectors are compared whole, so a
// missing, extra or reordered request fails the test.
const std::vector<Request> SHOW_REQUESTS{{"main", "show", ""}, {"main", "unminimize", ""}, {"main", "set_focus", ""}};

class TrayMenu : public test::EngineFixture {
 protected:
  // Leaves the state with two owners, the fixture and the app that manages it. The waits below
  // read a count of 2 as "no worker is running", so a further lasting owner would make them time
  // out.
  void SetUp() override {
    use_engine(R"([{"reply":"healthy"}])");
    ASSERT_TRUE(app->start({}).ok());
    app->state().manage(state);
    ASSERT_TRUE(build_tray(app, context(clock), ShellConfig{}).ok());
  }

  // Waiting comes before stopping, since a worker still busy with a start could launch an Engine
  // after stop_engine had run.
  void TearDown() override {
    // Workers started by the menu end before the test does.
    EXPECT_TRUE(wait_until([&] { return state.use_count() == 2; }));
    CapturedLog quiet;
    stop_engine(context(clock), *state);
  }

  // The requests made of the window and the icon after the tray was built.
  std::vector<Request> requests() const {
    auto all = app->journal().requests();
    // Drops the single entry that SetUp leaves in the journal. With a second one,
    // IdentifiersMatchExactly would find it and fail.
    all.erase(all.begin(), all.begin() + 1);
    return all;
  }

  test::VirtualClock clock{1ms};
  std::shared_ptr<MemoryApp> app = std::make_shared<MemoryApp>(ShellConfig{});
  std::shared_ptr<EngineState> state = std::make_shared<EngineState>();
};

TEST_F(TrayMenu, IsBuiltAsTheProductDescribesIt) {
  const auto tray = app->tray_config(TRAY_ICON_ID);
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->id, "orvane-main-tray");
  EXPECT_EQ(tray->tooltip, "Orvane 星禾引擎");
  EXPECT_FALSE(tray->menu_on_left_click);
  EXPECT_EQ(tray->icon.size, 16);
  EXPECT_EQ(tray->icon.rgba, ShellConfig{}.window_icon.rgba);
  // Drawn larger where the desktop can: the picture itself, and its name in the installed theme.
  EXPECT_TRUE(tray->scalable_icon.starts_with("<svg") || tray->scalable_icon.starts_with("<?xml"))
      << tray->scalable_icon.substr(0, 40);
  EXPECT_EQ(tray->icon_name, "orvane");
  EXPECT_EQ(tray->menu, (std::vector<MenuEntry>{
                            MenuEntry::item("show", "显示主窗口"),
                            MenuEntry::separator(),
                            MenuEntry::item("svc_start", "启动服务"),
                            MenuEntry::item("svc_stop", "停止服务"),
                            MenuEntry::item("svc_restart", "重启服务"),
                            MenuEntry::separator(),
                            MenuEntry::item("quit", "退出（服务后台保留）"),
                        }));
  // Ten characters of three UTF-8 bytes each make 30. A build that encoded its literals otherwise
  // would change both sides of the menu comparison alike, and only this length would show it.
  EXPECT_EQ(std::string("退出（服务后台保留）").size(), 30u);
}

TEST_F(TrayMenu, ShowBringsTheWindowBack) {
  app->deliver_menu_event(TRAY_ICON_ID, "show");
  EXPECT_EQ(requests(), SHOW_REQUESTS);
}

TEST_F(TrayMenu, ServiceItemsRunTheirCommandsOnWorkers) {
  CapturedLog log;
  // Waits after each choice, so that the next command meets the finished result of the last. This
  // relies on the worker's reference being taken before deliver_menu_event returns; otherwise the
  // count would still be 2 and the wait would pass too early.
  const auto choose = [&](const char* item) {
    app->deliver_menu_event(TRAY_ICON_ID, item);
    // Each worker holds the state until its sequence is done.
    EXPECT_TRUE(wait_until([&] { return state.use_count() == 2; }));
  };
  choose("svc_start");
  EXPECT_EQ(log.count("[svc] start: 已拉起引擎"), 1u);
  choose("svc_stop");
  EXPECT_EQ(log.count_prefix("[svc] stop: kill 托管引擎进程树"), 1u);
  choose("svc_restart");
  // The stop chosen just before left no Engine, so the stop half of the restart finds none. The
  // log spans the whole test, hence two starts in total: one from svc_start and one from here.
  EXPECT_EQ(log.count("[svc] stop: 未发现运行中的引擎"), 1u);
  EXPECT_EQ(log.count("[svc] start: 已拉起引擎"), 2u);
}

TEST_F(TrayMenu, IdentifiersMatchExactly) {
  CapturedLog log;
  // Near misses of real identifiers: other case, a trailing space, a longer and a shorter form,
  // nothing at all, and an item's label in place of its id.
  for (const char* id : {"SHOW", "Show", "", "svc_start ", "quit2", "svc", "显示主窗口"})
    app->deliver_menu_event(TRAY_ICON_ID, id);
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(app->exit_code());
}

TEST_F(TrayMenu, QuitSetsTheFlagWritesItsLineAndExitsWith0) {
  CapturedLog log;
  app->deliver_menu_event(TRAY_ICON_ID, "quit");
  EXPECT_TRUE(state->shutting_down);
  // The whole log is compared, so an attempt to stop the Engine would fail here through its own
  // "[svc] stop" line.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[shell] quit -> 关闭界面，引擎后台常驻(不 kill)"});
  // An exit code that was not set does not equal 0, so this also proves that the exit was
  // requested.
  EXPECT_EQ(app->exit_code(), 0);
}

struct TrayEventCase {
  const char* name;
  TrayEvent event;
  bool shows;
};

class TrayEvents : public TrayMenu, public testing::WithParamInterface<TrayEventCase> {};

TEST_P(TrayEvents, OnlyALeftButtonReleaseShowsTheWindow) {
  app->deliver_tray_event(TRAY_ICON_ID, GetParam().event);
  EXPECT_EQ(requests(), GetParam().shows ? SHOW_REQUESTS : std::vector<Request>{});
}

using K = TrayEvent::Kind;
using B = TrayEvent::Button;
using S = TrayEvent::ButtonState;

// The double click, enter, move and leave cases also carry the left button and the up state, so
// only their kind tells them from left_up. A handler that looked at button and state alone would
// fail them.
INSTANTIATE_TEST_SUITE_P(Events, TrayEvents,
                         testing::Values(TrayEventCase{"left_up", {K::click, B::left, S::up}, true},
                                         TrayEventCase{"left_down", {K::click, B::left, S::down}, false},
                                         TrayEventCase{"right_down", {K::click, B::right, S::down}, false},
                                         TrayEventCase{"right_up", {K::click, B::right, S::up}, false},
                                         TrayEventCase{"middle_up", {K::click, B::middle, S::up}, false},
                                         TrayEventCase{"left_double_click", {K::double_click, B::left, S::up}, false},
                                         TrayEventCase{"enter", {K::enter, B::left, S::up}, false},
                                         TrayEventCase{"move", {K::move, B::left, S::up}, false},
                                         TrayEventCase{"leave", {K::leave, B::left, S::up}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Quit, WithoutAnEngineStateStillWritesItsLineAndExits) {
  const auto app = std::make_shared<MemoryApp>(ShellConfig{});
  CapturedLog log;
  // Nothing was given to the app to manage here, so quitting must cope without a flag to set.
  quit_shell(app);
  EXPECT_EQ(log.count("[shell] quit -> 关闭界面，引擎后台常驻(不 kill)"), 1u);
  EXPECT_EQ(app->exit_code(), 0);
}

TEST(QuitDeathTest, WhenTheEventLoopIsGoneTheProcessEndsWith0) {
  const auto app = std::make_shared<MemoryApp>(ShellConfig{});
  app->end_event_loop();
  // With no loop left to take the exit request, quit_shell ends the process itself. EXPECT_EXIT
  // runs it in a child process, so the test program survives; the empty pattern accepts whatever
  // the child prints.
  EXPECT_EXIT(quit_shell(app), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane
