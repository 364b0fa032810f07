// The GTK window of the desktop on a real X server (Xvfb): how it opens, how a
// close request hides it, and requests made from a worker thread.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "platform/process.h"
#include "support/desktop_host.h"
#include "support/started_engine.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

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

  test::StartedEngine engine;
  test::XServer x;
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

TEST_F(GtkWindow, CloseRequestHidesTheWindowAndShowBringsBackTheSamePage) {
  const unsigned long window = shown_window();
  ASSERT_NE(window, 0u);
  ASSERT_EQ(host.eval("window.marker = 'still here'; return 1;"), "1");

  const auto sent = platform::run_and_capture(ORVANE_SEND_CLOSE_REQUEST, {std::to_string(window)});
  ASSERT_TRUE(sent.ok());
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

TEST_F(GtkWindow, ExitRequestEndsTheProcessWithItsCode) {
  ASSERT_NE(shown_window(), 0u);
  host.send("exit 7");
  const auto status = host.wait_for_exit();
  ASSERT_TRUE(status) << "the host still runs";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 7);
}

}  // namespace
}  // namespace orvane
