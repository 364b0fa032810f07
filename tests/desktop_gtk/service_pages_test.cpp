// The Shell's own pages in the GTK window: a load of the Engine's page that
// finds nothing listening shows "starting" while the start-up watch waits and
// "not running" after it, at the Engine's address and without the bridge; a
// retry or the Shell's reload brings the Engine's page once it answers, an
// Engine started by hand included.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/service_pages.h"
#include "support/desktop_host.h"
#include "support/started_engine.h"
#include "support/wait.h"

namespace orvane {
namespace {

using test::ENGINE_PAGE;
using test::LOADED_ENGINE_PAGE;

// Which page shows: the Shell's page's name, or the start of the Engine's text.
std::optional<std::string> page_shown(test::DesktopHost& host) {
  return host.eval(
      "return document.body.dataset.servicePage || document.body.textContent.trim().slice(0, 14);");
}

std::optional<std::string> text_shown(test::DesktopHost& host) {
  return host.eval("return document.body.innerText;");
}

// Waits until the window shows `page` (as page_shown gives it); loads finish
// after the line that reports them only in the page's own time.
bool comes_to(test::DesktopHost& host, const std::string& page) {
  return test::wait_until([&] { return page_shown(host) == page; });
}

bool contains(const std::optional<std::string>& text, const std::string& part) {
  return text && text->find(part) != std::string::npos;
}

// Whatever the page asks of the bridge, as the page sees the answer.
std::optional<std::string> bridge_answer(test::DesktopHost& host) {
  return host.eval(
      "try { await window.orvane.invoke('application', 'name', {}); return 'granted'; }"
      " catch (e) { return e.message; }");
}

TEST(GtkServicePages, AFailedLoadShowsStartingThenTheEngineStartedByHandOnceRetried) {
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  ASSERT_TRUE(comes_to(host, "\"starting\""));
  EXPECT_TRUE(contains(text_shown(host), STARTING_HEADING)) << text_shown(host).value_or("no answer");
  EXPECT_EQ(host.eval("return location.href;"), std::string("\"") + ENGINE_PAGE + "\"")
      << "the page must stand at the address that failed";
  EXPECT_EQ(bridge_answer(host), "\"not allowed\"");

  const test::StartedEngine engine;  // by hand: no Shell started it
  ASSERT_TRUE(host.request("retry", "done retry"));
  ASSERT_TRUE(comes_to(host, "\"fixture engine\""));
  EXPECT_EQ(engine.requests_for("/"), 1u);
  EXPECT_EQ(bridge_answer(host), "\"not allowed\"") << "the Engine's page must get no bridge operation";
}

TEST(GtkServicePages, AfterTheStartUpWaitTheFailurePageSaysNotRunningAndTheReloadBringsTheEngine) {
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  ASSERT_TRUE(comes_to(host, "\"starting\""));

  ASSERT_TRUE(host.request("startup_over", "done startup_over"));
  ASSERT_TRUE(host.request("retry", "done retry"));
  ASSERT_TRUE(comes_to(host, "\"not-running\""));
  const auto text = text_shown(host);
  EXPECT_TRUE(contains(text, NOT_RUNNING_HEADING)) << text.value_or("no answer");
  EXPECT_TRUE(contains(text, "“启动服务”")) << "the page must name the tray's item that starts the service";

  const test::StartedEngine engine;
  host.send("reload");  // as a start from the tray ends
  ASSERT_TRUE(comes_to(host, "\"fixture engine\""));
  EXPECT_EQ(engine.requests_for("/"), 1u);
}

// The service went down: the Engine's page, which would sit there with live
// buttons, gives way to the Shell's at its address; the Engine's comes back
// with a retry once it runs again.
TEST(GtkServicePages, AnEnginesPageThatStoppedAnsweringGivesWayToNotRunningAndComesBack) {
  std::optional<test::StartedEngine> engine;
  engine.emplace();
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  ASSERT_TRUE(comes_to(host, "\"fixture engine\""));
  ASSERT_TRUE(host.eval("history.replaceState(null, '', '/#settings'); return 1;"));
  ASSERT_TRUE(host.request("startup_over", "done startup_over"));
  engine.reset();

  ASSERT_TRUE(host.request("down", "done down"));
  ASSERT_TRUE(comes_to(host, "\"not-running\""));
  EXPECT_EQ(host.eval("return location.href;"), std::string("\"") + ENGINE_PAGE + "#settings\"")
      << "the page must stand at the address that stopped answering";
  EXPECT_EQ(bridge_answer(host), "\"not allowed\"");

  engine.emplace();
  ASSERT_TRUE(host.request("retry", "done retry"));
  ASSERT_TRUE(comes_to(host, "\"fixture engine\""));
  EXPECT_EQ(engine->requests_for("/"), 1u);
  EXPECT_EQ(host.eval("return location.hash;"), "\"#settings\"");
}

TEST(GtkServicePages, ARetryWhileTheEnginesPageShowsLoadsNothing) {
  const test::StartedEngine engine;
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  ASSERT_EQ(host.eval("window.marker = 'still here'; return 1;"), "1");
  ASSERT_TRUE(host.request("retry", "done retry"));
  // The retry's load, had there been one, would have replaced the page with its marker.
  EXPECT_EQ(host.eval("return window.marker;"), "\"still here\"");
  host.send("reload");
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE, 2));
  EXPECT_EQ(engine.requests_for("/"), 2u);
  EXPECT_EQ(host.lines_with("loaded ").size(), 2u);
}

}  // namespace
}  // namespace orvane
