// The GTK window of the desktop on a real X server (Xvfb): how it opens, how a
// close request hides it while a tray icon can bring it back and quits the
// Shell otherwise, how hiding minimises where no tray icon shows, Ctrl+Q, and
// requests made from a worker thread.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>

#include "platform/process.h"
#include "support/desktop_host.h"
#include "support/line_process.h"
#include "support/sni_watcher.h"
#include "support/started_engine.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::wait_until;
using test::WmState;

constexpr const char* ENGINE_PAGE = "http://127.0.0.1:9876/";

class GtkWindow : public testing::Test {
 protected:
  // The window, once it is on screen with the Engine's page loaded.
  unsigned long shown_window() {
    EXPECT_TRUE(host.wait_for_line(std::string("loaded ") + ENGINE_PAGE));
    std::optional<unsigned long> window;
    EXPECT_TRUE(wait_until([&] { return (window = x.find_window(host.pid())) && x.viewable(*window); }));
    return window.value_or(0);
  }

  // Sends the close request a window manager sends when the user closes the window.
  static bool request_close(unsigned long window) {
    return platform::run_and_capture(ORVANE_SEND_CLOSE_REQUEST, {std::to_string(window)}).ok();
  }

  // Waits until the host's tray icon is "shown" or "hidden" by a notification area.
  bool tray_becomes(const std::string& presence) {
    return wait_until([&] { return host.request("presence", "presence ") == "presence " + presence; }, 15s);
  }

  // Starts a watcher with a host and waits until the tray icon shows there.
  bool show_tray() { return watcher.start(true) && tray_becomes("shown"); }

  test::StartedEngine engine;
  test::XServer x;
  test::SniWatcher watcher;
  test::DesktopHost host{ENGINE_PAGE};
};

TEST_F(GtkWindow, OpensCentredWithItsTitleContentSizeAndMinimumSize) {
  const unsigned long window = shown_window();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(x.title(window), "Orvane \xe6\x98\x9f\xe7\xa6\xbe\xe5\xbc\x95\xe6\x93\x8e");  // "Orvane 星禾引擎", 19 bytes
  const auto [screen_width, screen_height] = x.screen_size();
  ASSERT_EQ(screen_width, 1920) << "the tests run on a 1920x1080 virtual screen";
  const test::Rectangle bounds = x.bounds(window);
  EXPECT_EQ(bounds.width, 1400);
  EXPECT_EQ(bounds.height, 900);
  EXPECT_EQ(bounds.x, (screen_width - 1400) / 2);
  EXPECT_EQ(bounds.y, (screen_height - 900) / 2);
  EXPECT_EQ(x.minimum_size(window), std::pair(1024, 700));
  EXPECT_EQ(x.icon_size(window), std::pair(16, 16));
}

TEST_F(GtkWindow, CloseRequestHidesTheWindowWhileTheTrayShowsAndShowBringsBackTheSamePage) {
  const unsigned long window = shown_window();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(show_tray());
  ASSERT_EQ(host.eval("window.marker = 'still here'; return 1;"), "1");

  ASSERT_TRUE(request_close(window));
  EXPECT_TRUE(host.wait_for_line("event close_requested vetoed"));
  EXPECT_TRUE(wait_until([&] { return !x.viewable(window); })) << "the window is still on screen";
  EXPECT_TRUE(host.running());

  host.send("show");
  EXPECT_TRUE(host.wait_for_line("done show"));
  EXPECT_TRUE(wait_until([&] { return x.viewable(window); }));
  EXPECT_EQ(host.eval("return window.marker;"), "\"still here\"");
  EXPECT_EQ(engine.requests_for("/"), 1u) << "showing the window loaded the page again";
  EXPECT_EQ(x.find_window(host.pid()), window) << "a new window replaced the old one";
}

TEST_F(GtkWindow, HideShowAndFocusFromAWorkerThreadKeepThePage) {
  const unsigned long window = shown_window();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(show_tray());
  host.send("hide");
  EXPECT_TRUE(host.wait_for_line("done hide"));
  EXPECT_TRUE(wait_until([&] { return !x.viewable(window); }));
  for (const char* request : {"show", "unminimize", "focus"}) {
    host.send(request);
    EXPECT_TRUE(host.wait_for_line(std::string("done ") + request)) << request;
  }
  EXPECT_TRUE(wait_until([&] { return x.viewable(window) && x.has_focus(window); }));
  EXPECT_EQ(host.lines_with("loaded ").size(), 1u);
  EXPECT_EQ(engine.requests_for("/"), 1u);
}

TEST_F(GtkWindow, ReloadFromAWorkerThreadRequestsThePageAgain) {
  ASSERT_NE(shown_window(), 0u);
  ASSERT_EQ(engine.requests_for("/"), 1u);
  host.send("reload");
  EXPECT_TRUE(host.wait_for_line(std::string("loaded ") + ENGINE_PAGE, 2));
  EXPECT_EQ(engine.requests_for("/"), 2u);
}

TEST(GtkWindowLoad, ReloadAfterAFailedLoadAsksForTheAddressAgain) {
  // Nothing listens yet: the window shows an error page for the Engine's address.
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + ENGINE_PAGE));
  const test::StartedEngine engine;
  host.send("reload");
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + ENGINE_PAGE, 2));
  EXPECT_EQ(engine.requests_for("/"), 1u) << "the reload did not reach the Engine";
  EXPECT_EQ(host.eval("return document.body.textContent.startsWith('fixture engine');"), "true");
}

TEST_F(GtkWindow, CloseRequestWhereNoTrayShowsQuitsWithStatusZero) {
  const unsigned long window = shown_window();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(tray_becomes("hidden"));
  ASSERT_TRUE(request_close(window));
  const auto status = host.wait_for_exit();
  ASSERT_TRUE(status) << "the host still runs";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

// Ctrl+Q quits whether or not a tray icon could bring the window back, even
// with the keyboard in a text field of the page.
class GtkWindowQuitKey : public GtkWindow, public testing::WithParamInterface<bool> {};

TEST_P(GtkWindowQuitKey, CtrlQQuitsWithStatusZeroAndPlainQReachesThePage) {
  const unsigned long window = shown_window();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(GetParam() ? show_tray() : tray_becomes("hidden"));
  ASSERT_EQ(host.eval("const field = document.createElement('input'); field.id = 'field';"
                      "document.body.append(field); field.focus(); return 1;"),
            "1");
  ASSERT_TRUE(host.request("focus", "done focus"));
  ASSERT_TRUE(wait_until([&] { return x.has_focus(window); }));

  x.press_keys({"q"});
  EXPECT_TRUE(wait_until([&] { return host.eval("return document.getElementById('field').value;") == "\"q\""; }))
      << "the page did not get a plain q";
  EXPECT_TRUE(host.running());

  x.press_keys({"Control_L", "q"});
  EXPECT_TRUE(host.wait_for_line("event quit_requested"));
  const auto status = host.wait_for_exit();
  ASSERT_TRUE(status) << "the host still runs";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

INSTANTIATE_TEST_SUITE_P(Tray, GtkWindowQuitKey, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Shown" : "NotShown"; });

TEST_F(GtkWindow, ExitRequestEndsTheProcessWithItsCode) {
  ASSERT_NE(shown_window(), 0u);
  host.send("exit 7");
  const auto status = host.wait_for_exit();
  ASSERT_TRUE(status) << "the host still runs";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 7);
}

// Iconifying is the window manager's work: without one the request changes
// nothing the X server shows, so these tests run a real one.
class GtkWindowManaged : public GtkWindow {
 protected:
  // Starts the window manager and waits until it manages `window`.
  bool manage(unsigned long window) {
    window_manager =
        std::make_unique<test::LineProcess>(std::vector<std::string>{ORVANE_WINDOW_MANAGER, "--sm-disable"});
    return wait_until([&] { return x.wm_state(window) == WmState::normal; });
  }

  // Asks the backend to hide the window and waits until the window is in one of `outcomes` and off screen.
  bool hide_leaves(unsigned long window, std::initializer_list<WmState> outcomes) {
    if (!host.request("hide", "done hide")) return false;
    const auto in_outcomes = [&] {
      return std::find(outcomes.begin(), outcomes.end(), x.wm_state(window)) != outcomes.end();
    };
    return wait_until([&] { return in_outcomes() && !x.viewable(window); });
  }

  // Brings the window back with `request` and waits until it is on screen again.
  bool restore(unsigned long window, const std::string& request) {
    return host.request(request, "done " + request) &&
           wait_until([&] { return x.wm_state(window) == WmState::normal && x.viewable(window); });
  }

  std::unique_ptr<test::LineProcess> window_manager;
};

TEST_F(GtkWindowManaged, HidingMinimisesWhileNoTrayShowsAndHidesWhileOneDoes) {
  const unsigned long window = shown_window();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(manage(window)) << "the window manager did not take the window";
  ASSERT_TRUE(tray_becomes("hidden"));

  // Nothing could bring a hidden window back: it goes to the taskbar instead.
  EXPECT_TRUE(hide_leaves(window, {WmState::iconic})) << "not minimised";
  EXPECT_TRUE(host.running());
  ASSERT_TRUE(restore(window, "unminimize"));

  // A panel comes later; from then on the window hides.
  ASSERT_TRUE(show_tray());
  EXPECT_TRUE(hide_leaves(window, {WmState::withdrawn, WmState::unset})) << "not hidden";
  ASSERT_TRUE(restore(window, "show"));

  // The panel goes: back to minimising.
  ASSERT_TRUE(watcher.set_host(false));
  ASSERT_TRUE(tray_becomes("hidden"));
  EXPECT_TRUE(hide_leaves(window, {WmState::iconic})) << "not minimised once the panel left";
  ASSERT_TRUE(restore(window, "unminimize"));

  // An X11 system tray that takes the fallback icon brings it back as well.
  test::LineProcess x_tray({ORVANE_X_TRAY_OWNER});
  ASSERT_TRUE(x_tray.wait_for_line("ready"));
  ASSERT_TRUE(tray_becomes("shown"));
  EXPECT_TRUE(hide_leaves(window, {WmState::withdrawn, WmState::unset})) << "not hidden with the X11 tray";
  // A close request is the user's: with the X11 tray showing the icon it hides as well.
  ASSERT_TRUE(restore(window, "show"));
  ASSERT_TRUE(request_close(window));
  EXPECT_TRUE(host.wait_for_line("event close_requested vetoed"));
  EXPECT_TRUE(wait_until([&] { return !x.viewable(window); })) << "not hidden on close with the X11 tray";
  EXPECT_TRUE(host.running());
}

}  // namespace
}  // namespace orvane
