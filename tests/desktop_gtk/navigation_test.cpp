// Where the window's page may go, in real WebKit pages: it stays on the
// Engine's origin, while addresses elsewhere reach the system's default
// handler (the host's stand-in says "open_url URL") or nothing at all, and
// frames of other origins load as they would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/desktop_host.h"
#include "support/loopback_server.h"
#include "support/started_engine.h"

namespace orvane {
namespace {

constexpr const char* ENGINE_PAGE = "http://127.0.0.1:9876/";

// Another origin (a port of its own) whose page tells the page around it where it was loaded from.
class OtherOrigin {
 public:
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  std::string origin() const { return url(""); }

 private:
  static void reply_with_page(int socket) {
    const std::string page = "<!doctype html><script>parent.postMessage('loaded at ' + location.origin, '*');</script>";
    test::send_text(socket, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
  }

  test::LoopbackServer server_{reply_with_page};
};

std::string link_click(const std::string& url) {
  return "const link = document.body.appendChild(document.createElement('a')); link.href = '" + url +
         "'; link.click();";
}

struct Departure {
  const char* name;
  std::string script;  // run in the Engine's page
  std::string opened;  // what reaches the default handler; empty for nothing
};

TEST(WindowNavigation, TheWindowStaysOnItsPageAndForeignAddressesGoToTheSystemHandler) {
  test::StartedEngine engine;
  const OtherOrigin other;
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + ENGINE_PAGE));
  ASSERT_EQ(host.eval("window.stayed = 'the same page'; return true;"), "true");
  // Nothing in scope first: any hand-over of it would come before the next one's.
  const Departure departures[] = {
      {"outside the URL scope", "location.assign('ftp://example.org/file');", ""},
      {"plain link to another port", link_click(other.url("/link")), other.url("/link")},
      {"location.assign to another host", "location.assign('https://example.org/assigned');",
       "https://example.org/assigned"},
      {"location.assign to the Engine under another name", "location.assign('http://localhost:9876/');",
       "http://localhost:9876/"},
      {"mailto", "location.assign('mailto:someone@example.org');", "mailto:someone@example.org"},
  };
  std::vector<std::string> expected;
  for (const auto& departure : departures) {
    SCOPED_TRACE(departure.name);
    const auto loads = host.lines_with("loaded ").size();
    ASSERT_EQ(host.eval(departure.script + " return true;"), "true");
    // The stopped load ends, and the window still shows the page it had.
    EXPECT_EQ(host.wait_for_line("loaded ", loads + 1), std::string("loaded ") + ENGINE_PAGE);
    if (!departure.opened.empty()) {
      EXPECT_TRUE(host.wait_for_line("open_url " + departure.opened));
      expected.push_back("open_url " + departure.opened);
    }
    EXPECT_EQ(host.eval("return window.stayed;"), "\"the same page\"");
  }
  EXPECT_EQ(host.lines_with("open_url "), expected);
}

TEST(WindowNavigation, TheEnginesOwnPagesAndFramesOfOtherOriginsStillLoad) {
  test::StartedEngine engine;
  const OtherOrigin other;
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + ENGINE_PAGE));
  EXPECT_EQ(host.eval("const said = new Promise((resolve) => addEventListener('message', (event) => "
                      "resolve(event.data), {once: true}));"
                      "const frame = document.body.appendChild(document.createElement('iframe'));"
                      "frame.src = '" +
                      other.url("/frame") + "'; return await said;"),
            "\"loaded at " + other.origin() + "\"");
  ASSERT_EQ(host.eval(link_click("/same-origin") + " return true;"), "true");
  EXPECT_TRUE(host.wait_for_line("loaded http://127.0.0.1:9876/same-origin"));
  EXPECT_TRUE(host.lines_with("open_url ").empty());
}

}  // namespace
}  // namespace orvane
