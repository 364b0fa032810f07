// The page bridge in real WebKit pages: who may ask what, decided from what the
// application knows about the page, and the local content it is decided for.
#include <gtest/gtest.h>

#include "desktop/gtk/system_services.h"
#include "support/desktop_host.h"
#include "support/started_engine.h"

namespace orvane {
namespace {

constexpr const char* ENGINE_PAGE = "http://127.0.0.1:9876/";
constexpr const char* LOCAL_PAGE = "orvane://localhost/index.html";
// Compared as exact JSON text: the call failed, its message, and that the page caught a real
// Error.
constexpr const char* REFUSED = R"([false,"not allowed",true])";

// A page script's call of window.orvane.invoke, answered as [true, value] or
// [false, error message, whether it is an Error] (arrays keep their order in JSON).
std::string invoke(const std::string& module, const std::string& operation, const std::string& args = "{}") {
  // Awaiting the call means eval answers only once the bridge has decided, so tests can read the
  // "bridge " lines straight afterwards without waiting. The names go inside single quotes and
  // must not contain any; `args` is inserted as JS source.
  return "try { return [true, await window.orvane.invoke('" + module + "', '" + operation + "', " + args +
         ")]; } catch (e) { return [false, e.message, e instanceof Error]; }";
}

// Builds JS source for the `args` of invoke, so the address must hold no single quote or
// backslash.
std::string open_url_args(const std::string& url) { return "{url: '" + url + "'}"; }

struct Request {
  std::string module, operation, args;
};

// Covers operations that local content is granted, one on the windows module and a module that
// does not exist. All must give the same answer, so the refusal tells the page nothing about which
// operations exist.
TEST(PageBridge, TheEnginePageIsRefusedWhateverItAsks) {
  test::StartedEngine engine;
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + ENGINE_PAGE));
  const Request requests[] = {
      {"application", "name", "{}"},
      {"application", "facility_version", "{}"},
      {"opener", "open_url", open_url_args("https://example.org/")},
      {"windows", "title", "{}"},
      {"no_such_module", "anything", "{}"},
  };
  for (const auto& request : requests)
    EXPECT_EQ(host.eval(invoke(request.module, request.operation, request.args)), REFUSED)
        << request.module << "." << request.operation;
  const auto decided = host.lines_with("bridge ");
  // Five requests must leave exactly five lines. Without this check the loop below would pass on
  // an empty list.
  ASSERT_EQ(decided.size(), std::size(requests));
  // Checks who the request was attributed to: the page's address, then "main", ahead of the
  // request itself.
  for (const auto& line : decided) EXPECT_TRUE(line.starts_with("bridge http://127.0.0.1:9876/ main {")) << line;
  EXPECT_TRUE(host.lines_with("open_url ").empty());
}

// The forged request is one that local content would be granted, an https address for open_url. A
// refusal therefore shows that it was judged by the page that sent it, not by the address the
// window had moved on to.
TEST(PageBridge, APageOnItsWayOutDoesNotSpeakForTheNextOne) {
  test::StartedEngine engine;
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + ENGINE_PAGE));
  // By the time the leaving page runs its pagehide handlers, the web view already shows the local address.
  ASSERT_EQ(host.eval("addEventListener('pagehide', () => { window.orvane.invoke('opener', 'open_url', "
                      "{url: 'https://example.org/forged'}); }); return true;"),
            "true");
  host.send(std::string("navigate ") + LOCAL_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + LOCAL_PAGE));
  ASSERT_EQ(host.eval(invoke("application", "name")), R"([true,"Orvane"])");  // decided after the forged one
  std::vector<std::string> forged;
  for (const auto& line : host.lines_with("bridge "))
    if (line.find("example.org/forged") != std::string::npos) forged.push_back(line);
  // Exactly one is required, since with none the refusal would go untested and the test would
  // prove nothing.
  ASSERT_EQ(forged.size(), 1u) << "the leaving page's request never reached the bridge";
  EXPECT_NE(forged.front().find(R"(=> {"error":"not allowed")"), std::string::npos) << forged.front();
  EXPECT_TRUE(host.lines_with("open_url ").empty());
}

TEST(PageBridge, NoPageReachesTheMessageHandlerOrTheRelay) {
  test::StartedEngine engine;
  for (const char* page : {ENGINE_PAGE, LOCAL_PAGE}) {
    test::DesktopHost host(page);
    ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + page)) << page;
    // Checked first so that the two "undefined" results below cannot come from a page that has no
    // bridge at all.
    EXPECT_EQ(host.eval("return typeof window.orvane.invoke;"), "\"function\"") << page;
    // Optional chaining gives undefined whichever link of the chain is absent, so the check does
    // not depend on how much of window.webkit the page can see.
    EXPECT_EQ(host.eval("return typeof window.webkit?.messageHandlers?.orvaneBridge;"), "\"undefined\"") << page;
    EXPECT_EQ(host.eval("return typeof window.orvaneRelay;"), "\"undefined\"") << page;
  }
}

TEST(PageBridge, LocalContentGetsTheGrantedOperationsOnly) {
  test::DesktopHost host(LOCAL_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + LOCAL_PAGE));
  EXPECT_EQ(host.eval(invoke("application", "name")), R"([true,"Orvane"])");
  EXPECT_EQ(host.eval(invoke("application", "version")), R"([true,"1.0.8"])");
  // The expected value comes from the same function called in the test process, so it follows the
  // installed library instead of a fixed number.
  EXPECT_EQ(host.eval(invoke("application", "facility_version")),
            R"([true,")" + desktop::gtk::facility_version() + R"("])");
  // Refused with the very answer the Engine's page gets, although this page is granted other
  // operations.
  for (const auto& [module, operation] : {std::pair{"windows", "close"}, {"process", "exit"}, {"engine", "restart"}})
    EXPECT_EQ(host.eval(invoke(module, operation)), REFUSED) << module << "." << operation;
  for (const auto& line : host.lines_with("bridge "))
    EXPECT_TRUE(line.starts_with("bridge orvane://localhost/index.html main {")) << line;
}

TEST(PageBridge, LocalContentOpensOnlyAddressesInTheUrlScope) {
  test::DesktopHost host(LOCAL_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + LOCAL_PAGE));
  const std::pair<std::string, bool> cases[] = {
      {"https://example.org/page", true},   {"http://example.org/page", true},
      {"mailto:someone@example.org", true}, {"tel:+15551234567", true},
      {"file:///etc/passwd", false},        {"ftp://example.org/file", false},
      {"javascript:alert(1)", false},       {"/etc/passwd", false},
  };
  // Collects the in-scope addresses in the order asked; the four out of scope add nothing.
  std::vector<std::string> expected;
  for (const auto& [url, in_scope] : cases) {
    const auto answer = host.eval(invoke("opener", "open_url", open_url_args(url)));
    if (in_scope) {
      EXPECT_EQ(answer, "[true,null]") << url;
      expected.push_back("open_url " + url);
    } else {
      // Any error message will do here, since only the failure matters. Testing `answer` first
      // covers an eval that gave no result.
      EXPECT_TRUE(answer && answer->starts_with("[false,")) << url << ": " << answer.value_or("no answer");
    }
  }
  // An address that was refused but opened all the same would show up as an extra line.
  EXPECT_EQ(host.lines_with("open_url "), expected);
}

TEST(PageBridge, LocalContentIsServedByPathWithItsType) {
  test::DesktopHost host(LOCAL_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + LOCAL_PAGE));
  // document.contentType is the bare type; the charset appears only in the headers read below.
  EXPECT_EQ(host.eval("return [document.contentType, window.isSecureContext];"), R"(["text/html",true])");
  const std::pair<std::string, std::string> cases[] = {
      {"orvane://localhost/", R"([200,"text/html; charset=utf-8"])"},
      {"styles.css", R"([200,"text/css; charset=utf-8"])"},
      {"main.js", R"([200,"text/javascript; charset=utf-8"])"},
      {"logo.svg", R"([200,"image/svg+xml"])"},
      {"orvane.png", R"([200,"image/png"])"},
      {"missing.html", R"([404,"text/plain; charset=utf-8"])"},
      {"/web/index.html", R"([404,"text/plain; charset=utf-8"])"},
  };
  // fetch resolves on a 404 too, so found and missing files can go through the same script.
  for (const auto& [address, expected] : cases)
    EXPECT_EQ(host.eval("const reply = await fetch('" + address +
                        "'); return [reply.status, reply.headers.get('content-type')];"),
              expected)
        << address;
  // Another host under the scheme is another origin, which fetch may not read: go there instead.
  host.send("navigate orvane://elsewhere/index.html");
  // The not-found answer is itself a page that finishes loading, so the line comes for it as well.
  ASSERT_TRUE(host.wait_for_line("loaded orvane://elsewhere/index.html"));
  // The raw string holds a backslash and an n, the way JSON writes the line break that ends the
  // text.
  EXPECT_EQ(host.eval("return document.body.textContent;"), R"("not found\n")");
}

}  // namespace
}  // namespace orvane
