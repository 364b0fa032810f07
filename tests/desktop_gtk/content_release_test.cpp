// A window that stays hidden lets its web content go: WebKit's web and network
// processes end, and showing the window loads the page again, with the bridge,
// the reload, the page's origin and its stored data as before. A short hide
// keeps the page as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/desktop_host.h"
#include "support/posix/process_state.h"
#include "support/scoped_env.h"
#include "support/sni_watcher.h"
#include "support/started_engine.h"
#include "support/wait.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

using test::ENGINE_PAGE;
using test::LOADED_ENGINE_PAGE;
constexpr const char* RELEASE_AFTER_S = "2";
constexpr auto PAST_THE_RELEASE = 4s;

constexpr const char* WEB_PROCESS = "WebKitWebProces";  // /proc cuts command names at 15 bytes
constexpr const char* NETWORK_PROCESS = "WebKitNetworkPr";

// The processes named `command_name` that `parent` runs.
std::vector<std::uint32_t> children_named(pid_t parent, const std::string& command_name) {
  std::vector<std::uint32_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<std::uint32_t>(std::stoul(name));
    std::string command;
    std::getline(std::ifstream(entry.path() / "comm"), command);
    if (command == command_name && test::parent_of(pid) == static_cast<std::uint32_t>(parent) && !test::has_ended(pid))
      found.push_back(pid);
  }
  return found;
}

std::vector<std::uint32_t> web_processes(pid_t parent) { return children_named(parent, WEB_PROCESS); }

class ContentRelease : public testing::Test {
 protected:
  // The window on screen with the Engine's page loaded and a tray that lets it hide.
  bool shown_with_tray() {
    return host.wait_for_line(LOADED_ENGINE_PAGE) &&
           wait_until([&] { return (window = x.find_window(host.pid())) && x.viewable(*window); }) &&
           watcher.start(true) &&
           wait_until([&] { return host.request("presence", "presence ") == "presence shown"; }, 15s);
  }

  bool hide() {
    return host.request("hide", "done hide") && wait_until([&] { return !x.viewable(*window); });
  }
  bool show() {
    return host.request("show", "done show") && wait_until([&] { return x.viewable(*window); });
  }

  const test::ScopedEnv release_after{"ORVANE_RELEASE_HIDDEN_AFTER", RELEASE_AFTER_S};
  test::StartedEngine engine;
  test::XServer x;
  test::SniWatcher watcher;
  test::DesktopHost host{ENGINE_PAGE};
  std::optional<unsigned long> window;
};

TEST_F(ContentRelease, ALongHideEndsTheWebProcessesAndShowLoadsTheSamePageWithItsRulesAndDataAgain) {
  ASSERT_TRUE(shown_with_tray());
  ASSERT_TRUE(wait_until([&] { return web_processes(host.pid()).size() == 1; })) << "no web process to begin with";
  ASSERT_EQ(children_named(host.pid(), NETWORK_PROCESS).size(), 1u);
  ASSERT_EQ(host.eval("localStorage.setItem('kept', 'across the release'); return 1;"), "1");

  ASSERT_TRUE(hide());
  EXPECT_TRUE(wait_until([&] { return web_processes(host.pid()).empty(); }, 20s)) << "the web process still runs";
  EXPECT_TRUE(wait_until([&] { return children_named(host.pid(), NETWORK_PROCESS).empty(); }))
      << "the network process still runs";
  EXPECT_EQ(engine.requests_for("/"), 1u);
  host.send("reload");  // an Engine restart while released: nothing to reload until the window shows
  ASSERT_TRUE(host.wait_for_line("done reload"));

  ASSERT_TRUE(show());
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE, 2)) << "the page did not load again";
  EXPECT_EQ(engine.requests_for("/"), 2u);
  EXPECT_EQ(web_processes(host.pid()).size(), 1u);
  EXPECT_EQ(host.eval("return localStorage.getItem('kept');"), "\"across the release\"");

  // The bridge still knows the page and refuses it, and the Shell's reload still reaches it.
  EXPECT_EQ(host.eval("try { await window.orvane.invoke('application', 'name', {}); return 'granted'; }"
                      " catch (e) { return e.message; }"),
            "\"not allowed\"");
  const auto decided = host.lines_with("bridge ");
  ASSERT_EQ(decided.size(), 1u);
  EXPECT_TRUE(decided.front().starts_with("bridge http://127.0.0.1:9876/ main {")) << decided.front();
  host.send("reload");
  EXPECT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE, 3));
  EXPECT_EQ(engine.requests_for("/"), 3u);
}

TEST_F(ContentRelease, AShortHideKeepsThePageAsItWas) {
  ASSERT_TRUE(shown_with_tray());
  ASSERT_EQ(host.eval("window.marker = 'still here'; return 1;"), "1");
  const auto web_process = web_processes(host.pid());
  ASSERT_EQ(web_process.size(), 1u);

  ASSERT_TRUE(hide());
  ASSERT_TRUE(show());
  // Shown again before the delay ran out: the release must not come later either.
  EXPECT_FALSE(wait_until([&] { return web_processes(host.pid()) != web_process; }, PAST_THE_RELEASE))
      << "the page was let go although the window shows";
  EXPECT_EQ(host.eval("return window.marker;"), "\"still here\"");
  EXPECT_EQ(engine.requests_for("/"), 1u);
  EXPECT_EQ(host.lines_with("loaded ").size(), 1u);
}

// The Shell's page for a failed load stands at the Engine's address: let go
// while hidden, it comes back as that address, the Engine's page once it answers.
TEST(ContentReleaseOfAFailurePage, ShowLoadsTheEnginesAddressNotTheShellsPage) {
  const test::ScopedEnv release_after{"ORVANE_RELEASE_HIDDEN_AFTER", RELEASE_AFTER_S};
  test::XServer x;
  test::SniWatcher watcher;
  test::DesktopHost host(ENGINE_PAGE);
  std::optional<unsigned long> window;
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  ASSERT_TRUE(wait_until([&] { return (window = x.find_window(host.pid())) && x.viewable(*window); }));
  ASSERT_TRUE(watcher.start(true));
  ASSERT_TRUE(wait_until([&] { return host.request("presence", "presence ") == "presence shown"; }, 15s));
  ASSERT_TRUE(wait_until([&] { return host.eval("return document.body.dataset.servicePage;") == "\"starting\""; }));

  ASSERT_TRUE(host.request("hide", "done hide"));
  ASSERT_TRUE(wait_until([&] { return web_processes(host.pid()).empty(); }, 20s)) << "the web process still runs";
  const test::StartedEngine engine;
  host.send("retry");  // nothing on screen to retry: the show loads the address
  ASSERT_TRUE(host.wait_for_line("done retry"));
  ASSERT_TRUE(host.request("show", "done show"));
  EXPECT_TRUE(wait_until(
      [&] { return host.eval("return document.body.textContent.startsWith('fixture engine');") == "true"; }));
  EXPECT_EQ(engine.requests_for("/"), 1u);
}

}  // namespace
}  // namespace orvane
