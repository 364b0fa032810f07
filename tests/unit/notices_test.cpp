// When the Shell tells the user that the Engine went down, and in which words;
// and the notice of the first window hidden by a close request.
#include "shell/notices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "desktop/memory/memory_app.h"
#include "shell/main_window.h"
#include "shell/service_status.h"
#include "shell/tray_icon.h"
#include "shell/shell_config.h"

namespace orvane {
namespace {

using desktop::Notification;
using desktop::TrayPresence;
using desktop::WindowEvent;
using desktop::memory::MemoryApp;
using desktop::memory::Request;

// Closes every expected body, with or without an exit code. It is a plain pointer, which cannot be
// added to a literal, so the row without a code wraps it in std::string first.
constexpr const char* RESTART_HINT = "可在托盘菜单中选择“启动服务”重新启动。";

// One way for the Engine to end and the notice it should give. EngineEnd fields that a row leaves
// out keep their defaults, so rows set adopted and requested only where they are true.
struct EndCase {
  const char* name;
  EngineEnd end;
  std::optional<std::string> body;  // none: no notice
};

class EngineEndNotice : public testing::TestWithParam<EndCase> {};

// Puts each end through both ended_unasked and engine_end_notice. The two have to agree: a row
// with a body needs true and a notice, a row without one needs false and none.
TEST_P(EngineEndNotice, OnlyForAnEndNobodyAskedFor) {
  const EndCase& c = GetParam();
  const auto notice = engine_end_notice(c.end);
  EXPECT_EQ(ended_unasked(c.end), c.body.has_value());
  ASSERT_EQ(notice.has_value(), c.body.has_value());
  // Rows that expect no notice are done here; the lines below read through the optional and need a
  // value.
  if (!notice) return;
  EXPECT_EQ(notice->title, "Orvane 服务意外停止");
  EXPECT_EQ(notice->body, *c.body);
  EXPECT_EQ(notice->severity, Notification::Severity::warning);
}

// Builds the body for a known exit code. The code is passed as text so that each row spells out
// the digits the user should see, minus sign included.
std::string exited(const std::string& code) { return "引擎已退出（退出码 " + code + "）。" + RESTART_HINT; }

// Codes 95 and 99 give no notice, and a requested end gives none whatever its code: 137 alone is
// reported, 137 with requested is not. An adopted Engine follows the same rules, but its code may
// be unknown, and then the body leaves out the part in brackets. The codes show where they come
// from: 137 is 128 plus signal 9, and -1073741819 is 3221225477 (0xC0000005) minus 4294967296.
INSTANTIATE_TEST_SUITE_P(
    Ends, EngineEndNotice,
    testing::Values(
        EndCase{"CleanExit", {.code = 0}, exited("0")}, EndCase{"ErrorExit", {.code = 1}, exited("1")},
        EndCase{"KilledBySignal9", {.code = 137}, exited("137")},
        // A Windows crash code is negative as a signed 32-bit number.
        EndCase{"WindowsAccessViolation", {.code = -1073741819}, exited("-1073741819")},
        EndCase{"UpdateRequest", {.code = 95}, std::nullopt}, EndCase{"RestartRequest", {.code = 99}, std::nullopt},
        EndCase{"StoppedByTheShell", {.code = 137, .requested = true}, std::nullopt},
        // The Windows kill leaves code 1: asked for all the same.
        EndCase{"StoppedByTheShellOnWindows", {.code = 1, .requested = true}, std::nullopt},
        EndCase{
            "AdoptedEndedUnknown", {.code = std::nullopt, .adopted = true}, "引擎已退出。" + std::string(RESTART_HINT)},
        EndCase{"AdoptedStoppedByTheShell", {.code = std::nullopt, .adopted = true, .requested = true}, std::nullopt},
        EndCase{"AdoptedRestartRequestOnWindows", {.code = 99, .adopted = true}, std::nullopt},
        EndCase{"AdoptedCrashOnWindows", {.code = 3, .adopted = true}, exited("3")}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Spells the words out, while the journal test below compares with the HIDDEN_NOTICE constants, so
// a change of wording shows up here.
TEST(HiddenWindowNotice, SaysTheShellRunsOnInTheTray) {
  const Notification notice = hidden_window_notice();
  EXPECT_EQ(notice.title, "Orvane 仍在托盘中运行");
  EXPECT_EQ(notice.body, "点击托盘图标可重新打开窗口；要退出，请在托盘菜单中选择“退出”。");
  EXPECT_EQ(notice.severity, Notification::Severity::info);
}

// The Shell's window and tray icon on the in-memory desktop.
std::shared_ptr<MemoryApp> started_app(TrayPresence presence) {
  // Creates the tray icon during setup because the notice is sent through it: the journal records
  // notify under TRAY_ICON_ID. A failed start is reported with EXPECT, since ASSERT cannot be used
  // in a function that returns a value.
  auto app = std::make_shared<MemoryApp>(ShellConfig{});
  EXPECT_TRUE(app->start({.setup =
                              [](const desktop::AppHandle& handle) {
                                return handle->create_tray({.id = TRAY_ICON_ID, .icon = {}, .tooltip = {}, .menu = {}});
                              },
                          .on_window_event = handle_window_event})
                  .ok());
  // Set before the app is handed out, so it is in place when a test delivers its first window
  // event.
  app->set_tray_presence(presence);
  return app;
}

// Counts the notify requests in the journal, whatever icon they name and whatever they say.
std::size_t notices(MemoryApp& app) {
  std::size_t count = 0;
  for (const Request& request : app.journal().requests()) count += request.action == "notify" ? 1 : 0;
  return count;
}

TEST(HiddenWindowNotice, ComesOnTheFirstCloseOfARunOnly) {
  const auto app = started_app(TrayPresence::shown);
  EXPECT_TRUE(app->deliver_window_event(MAIN_WINDOW, WindowEvent::Kind::close_requested));
  EXPECT_TRUE(app->deliver_window_event(MAIN_WINDOW, WindowEvent::Kind::close_requested));
  EXPECT_TRUE(app->deliver_window_event(MAIN_WINDOW, WindowEvent::Kind::close_requested));
  // The whole journal is compared, so an extra request or another order fails too. The first close
  // hides the window and then notifies; the second and third only hide it.
  const std::vector<Request> expected{
      {TRAY_ICON_ID, "create_tray", ""},
      {MAIN_WINDOW, "hide", ""},
      {TRAY_ICON_ID, "notify", std::string(HIDDEN_NOTICE_TITLE) + "\n" + HIDDEN_NOTICE_BODY},
      {MAIN_WINDOW, "hide", ""},
      {MAIN_WINDOW, "hide", ""}};
  EXPECT_EQ(app->journal().requests(), expected);
  // Another run has a first close of its own.
  const auto next = started_app(TrayPresence::unknown);
  // This run lives in the same process as the one above, so a mark kept for the whole process
  // would give 0 notices here. An unknown tray presence still gets the notice.
  next->deliver_window_event(MAIN_WINDOW, WindowEvent::Kind::close_requested);
  EXPECT_EQ(notices(*next), 1u);
}

// Quitting tells nothing: the window goes with the Shell, as asked.
TEST(HiddenWindowNotice, NoneWhenTheCloseOrAQuitEndsTheShell) {
  // Two ways to end: a close while the tray icon is hidden, which leaves no icon to reopen the
  // window from, and a quit, which ends the Shell even with the icon shown.
  for (const auto& [presence, kind] : {std::pair{TrayPresence::hidden, WindowEvent::Kind::close_requested},
                                       std::pair{TrayPresence::shown, WindowEvent::Kind::quit_requested}}) {
    const auto app = started_app(presence);
    app->deliver_window_event(MAIN_WINDOW, kind);
    EXPECT_EQ(app->exit_code(), 0);
    EXPECT_EQ(notices(*app), 0u);
  }
}

}  // namespace
}  // namespace orvane
