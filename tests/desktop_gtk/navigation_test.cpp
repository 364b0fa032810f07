// Where the window's page may go, in real WebKit pages: it stays on the
// Engine's origin, and no request of its top frame reaches another address,
// redirects included. Only a user's click on a link hands a foreign address
// to the system's default handler (the host's stand-in says "open_url URL");
// frames of other origins load as they would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/desktop_host.h"
#include "support/scoped_env.h"
#include "support/started_engine.h"
#include "support/web_site.h"
#include "support/x11_window.h"

namespace orvane {
namespace {

using test::ENGINE_PAGE;
using test::LOADED_ENGINE_PAGE;

// A server on another loopback address, as a site elsewhere would be: it should hear nothing from the window.
class ForeignSite {
 public:
  std::string url(const std::string& path) const { return site_.url(path); }
  std::vector<std::string> requests() const { return site_.requests(); }

 private:
  test::WebSite site_{{{"/frame", test::html_page("<script>parent.postMessage('loaded at ' + location.origin, '*');"
                                                  "</script>")}},
                      "127.0.0.2"};
};

// The Engine's pages that leave for `foreign` by themselves.
std::map<std::string, std::string> engine_pages(const ForeignSite& foreign) {
  const std::string leak = foreign.url("/leak?token=SECRET");
  return {
      {"/", test::html_page("<a id='away' href='" + foreign.url("/clicked") +
                            "' style='position:fixed;inset:0;display:block'>away</a>")},
      {"/redirect", test::redirect_to(leak)},
      {"/script", test::html_page("<script>location = '" + foreign.url("/scripted") + "';</script>")},
      {"/refresh", test::html_page("<meta http-equiv='refresh' content='0;url=" + foreign.url("/refreshed") + "'>")},
  };
}

struct Departure {
  const char* name;
  std::string script;  // run in the Engine's page
  std::string shows;   // the address the window shows afterwards
  int loads;           // the loads it makes, the stopped ones included
};

TEST(WindowNavigation, NoScriptRedirectOrPageLoadReachesAForeignAddressOrOpensIt) {
  const ForeignSite foreign;
  const test::WebSite engine(engine_pages(foreign), "127.0.0.1", 9876);
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  ASSERT_EQ(host.eval("window.stayed = 'the same page'; return true;"), "true");
  const std::string engine_at = "http://127.0.0.1:9876";
  const Departure departures[] = {
      {"a script to another host", "location = '" + foreign.url("/assigned") + "';", ENGINE_PAGE, 1},
      {"a script to the Engine under another name", "location.assign('http://localhost:9876/');", ENGINE_PAGE, 1},
      {"a script to an address outside the URL scope", "location.assign('ftp://127.0.0.2/file');", ENGINE_PAGE, 1},
      {"a script to mailto", "location.assign('mailto:someone@example.org');", ENGINE_PAGE, 1},
      {"a form a script submits",
       "const form = document.body.appendChild(document.createElement('form'));"
       "form.method = 'post'; form.action = '" +
           foreign.url("/posted") + "'; form.submit();",
       ENGINE_PAGE, 1},
      {"a redirect of the Engine's", "location.assign('/redirect');", ENGINE_PAGE, 1},
      {"a page whose own script leaves", "location.assign('/script');", engine_at + "/script", 2},
      {"a page that refreshes to elsewhere", "location.assign('/refresh');", engine_at + "/refresh", 2},
  };
  bool same_page = true;
  for (const auto& departure : departures) {
    SCOPED_TRACE(departure.name);
    const auto loads = host.lines_with("loaded ").size();
    ASSERT_EQ(host.eval(departure.script + " return true;"), "true");
    ASSERT_TRUE(host.wait_for_line("loaded ", loads + departure.loads));
    EXPECT_EQ(host.eval("return location.href;"), "\"" + departure.shows + "\"");
    same_page = same_page && departure.shows == ENGINE_PAGE;
    if (same_page) {
      EXPECT_EQ(host.eval("return window.stayed;"), "\"the same page\"");
    }
  }
  EXPECT_TRUE(foreign.requests().empty()) << "the first: " << foreign.requests().front();
  EXPECT_TRUE(host.lines_with("open_url ").empty()) << host.lines_with("open_url ").front();
}

TEST(WindowNavigation, AUsersClickOnAForeignLinkOpensItWithTheSystemHandler) {
  const ForeignSite foreign;
  const test::WebSite engine(engine_pages(foreign), "127.0.0.1", 9876);
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  const test::XServer screen;
  const auto window = screen.find_window(host.pid());
  ASSERT_TRUE(window);
  const auto area = screen.bounds(*window);
  // The link covers the whole page.
  screen.click(area.x + area.width / 2, area.y + area.height / 2, 1);
  EXPECT_TRUE(host.wait_for_line("open_url " + foreign.url("/clicked")));
  EXPECT_EQ(host.eval("return location.href;"), std::string("\"") + ENGINE_PAGE + "\"");
  EXPECT_TRUE(foreign.requests().empty()) << "the first: " << foreign.requests().front();
}

TEST(WindowNavigation, TheEnginesOwnPagesAndFramesOfOtherOriginsStillLoad) {
  test::StartedEngine engine;
  const ForeignSite foreign;
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  EXPECT_EQ(host.eval("const said = new Promise((resolve) => addEventListener('message', (event) => "
                      "resolve(event.data), {once: true}));"
                      "const frame = document.body.appendChild(document.createElement('iframe'));"
                      "frame.src = '" +
                      foreign.url("/frame") + "'; return await said;"),
            "\"loaded at " + foreign.url("") + "\"");
  ASSERT_EQ(host.eval("const link = document.body.appendChild(document.createElement('a'));"
                      "link.href = '/same-origin'; link.click(); return true;"),
            "true");
  EXPECT_TRUE(host.wait_for_line("loaded http://127.0.0.1:9876/same-origin"));
  EXPECT_TRUE(host.lines_with("open_url ").empty());
}

// Where no temporary folder can be made, WebKit's filter cannot be compiled:
// the window then holds every navigation to another address back at its
// decision, frames' too, rather than let one out.
TEST(WindowNavigation, WithoutItsFilterTheWindowLetsNoForeignRequestOut) {
  const ForeignSite foreign;
  const test::WebSite engine(engine_pages(foreign), "127.0.0.1", 9876);
  const test::ScopedEnv no_temporary_folder("TMPDIR", "/nonexistent/orvane-tmp");
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  ASSERT_EQ(host.eval("location.assign('/redirect'); return true;"), "true");
  ASSERT_TRUE(host.wait_for_line("loaded ", 2));
  // Navigations are decided in order: once a frame of the Engine's has loaded, the foreign one was decided too.
  ASSERT_EQ(host.eval("const frame = (src) => { const made = document.createElement('iframe'); made.src = src;"
                      "  document.body.appendChild(made); return made; };"
                      "frame('" +
                      foreign.url("/frame") +
                      "'); const own = frame('/own-frame');"
                      "await new Promise((resolve) => own.addEventListener('load', resolve)); return true;"),
            "true");
  EXPECT_EQ(host.eval("return location.href;"), std::string("\"") + ENGINE_PAGE + "\"");
  EXPECT_TRUE(foreign.requests().empty()) << "the first: " << foreign.requests().front();
  EXPECT_TRUE(host.lines_with("open_url ").empty());
}

}  // namespace
}  // namespace orvane
