// The link rule in real WebKit pages: which clicks reach the bridge as
// opener.open_url, and which clicks end up cancelled.
#include <gtest/gtest.h>

#include "support/desktop_host.h"
#include "support/started_engine.h"

namespace orvane {
namespace {

using test::ENGINE_PAGE;
using test::LOADED_ENGINE_PAGE;
// Each test loads a page in a desktop host, installs clickOn there and dispatches synthetic clicks
// through eval. A click's outcome is read in two places: clickOn returns whether the event was
// cancelled, and the host's output lines show what was asked of the bridge and what was opened.
// The Engine's page has its requests refused, so its test compares the requests themselves with
// the table; the local page has its request granted, so its test waits for the opening.
constexpr const char* LOCAL_PAGE = "orvane://localhost/index.html";

// Defines clickOn(c) in the page: builds the link `c` describes, clicks the
// element inside it with a synthetic event, and says whether the click ended up cancelled.
constexpr const char* CLICK_HARNESS = R"(
window.clickOn = (c) => {
  const SVG = 'http://www.w3.org/2000/svg';
  const holder = document.body.appendChild(document.createElement('div'));
  let anchor;
  if (c.kind === 'svg') {
    anchor = holder.appendChild(document.createElementNS(SVG, 'svg')).appendChild(document.createElementNS(SVG, 'a'));
  } else if (c.kind === 'shadow') {
    anchor = holder.attachShadow({ mode: 'open' }).appendChild(document.createElement('a'));
  } else {
    anchor = holder.appendChild(document.createElement(c.kind === 'no anchor' ? 'span' : 'a'));
  }
  if (c.href !== undefined) anchor.setAttribute('href', c.href);
  if (c.target !== undefined) anchor.setAttribute('target', c.target);
  const inner = anchor.appendChild(document.createElementNS(anchor.namespaceURI, c.kind === 'svg' ? 'text' : 'span'));
  if (c.anchorCancels) anchor.addEventListener('click', (event) => event.preventDefault());
  if (c.windowCancels) window.addEventListener('click', (event) => event.preventDefault(), { once: true });
  const event = new MouseEvent(c.type ?? 'click', {
    bubbles: true, cancelable: true, composed: true, button: c.button ?? 0,
    ctrlKey: !!c.ctrl, shiftKey: !!c.shift, metaKey: !!c.meta, altKey: !!c.alt,
  });
  const cancelled = !inner.dispatchEvent(event);
  holder.remove();
  return cancelled;
};
return true;
)";

// One row of the table. The two results are separate because a cancelled click need not have been
// taken over: the page's own listener may have cancelled it, leaving opened_url empty and
// cancelled true.
struct Click {
  const char* name;
  std::string link;        // the JS object handed to clickOn
  std::string opened_url;  // what reaches the bridge; empty for a click left alone
  bool cancelled;
};

const Click CLICKS[] = {
    {"target _blank", "{href: 'https://example.org/blank', target: '_blank'}", "https://example.org/blank", true},
    {"target _BLANK", "{href: 'https://example.org/BLANK', target: '_BLANK'}", "https://example.org/BLANK", true},
    {"Ctrl", "{href: 'https://example.org/ctrl', ctrl: true}", "https://example.org/ctrl", true},
    {"Shift", "{href: 'https://example.org/shift', shift: true}", "https://example.org/shift", true},
    {"Meta", "{href: 'https://example.org/meta', target: '_blank', meta: true}", "", false},
    {"Alt", "{href: 'https://example.org/alt', target: '_blank', alt: true}", "", false},
    {"middle button", "{type: 'auxclick', button: 1, href: 'https://example.org/aux', target: '_blank'}", "", false},
    {"click with button 1", "{button: 1, href: 'https://example.org/b1', target: '_blank'}", "", false},
    {"cancelled by the anchor", "{href: 'https://example.org/c1', target: '_blank', anchorCancels: true}", "", true},
    {"cancelled on window after us", "{href: 'https://example.org/c2', target: '_blank', windowCancels: true}", "",
     true},
    {"no href", "{target: '_blank'}", "", false},
    {"empty href", "{href: '', target: '_blank'}", "", false},
    {"no anchor", "{kind: 'no anchor', href: 'https://example.org/span', target: '_blank'}", "", false},
    {"same window", "{href: '#same-window'}", "", false},
    {"target _self", "{href: '#self', target: '_self'}", "", false},
    {"http", "{href: 'http://example.org/http', target: '_blank'}", "http://example.org/http", true},
    {"mailto", "{href: 'mailto:someone@example.org', target: '_blank'}", "mailto:someone@example.org", true},
    {"tel", "{href: 'tel:+15551234567', target: '_blank'}", "tel:+15551234567", true},
    {"ftp", "{href: 'ftp://example.org/file', target: '_blank'}", "", false},
    {"javascript", "{href: 'javascript:void(0)', target: '_blank'}", "", false},
    {"relative address", "{href: '/relative?q=1', ctrl: true}", "http://127.0.0.1:9876/relative?q=1", true},
    {"SVG anchor", "{kind: 'svg', href: 'https://example.org/svg', target: '_blank'}", "https://example.org/svg", true},
    {"anchor in a shadow root", "{kind: 'shadow', href: 'https://example.org/shadow', target: '_blank'}",
     "https://example.org/shadow", true},
};

// The address of an opener.open_url request in a "bridge" line, or "".
std::string requested_url(const std::string& line) {
  // A bridge line for some other operation yields "", which stays in the list and makes the
  // comparison with the expected addresses fail.
  if (line.find(R"("module":"opener","operation":"open_url")") == std::string::npos) return "";
  const std::string key = R"("url":")";
  // Start just past the key's opening quote and stop at the next quote: "url":"tel:+15551234567"
  // gives tel:+15551234567. None of the table's addresses contains a quote.
  const auto begin = line.find(key) + key.size();
  return line.substr(begin, line.find('"', begin) - begin);
}

TEST(LinkRule, TakesOverExactlyTheNewWindowClicksOnWebAddresses) {
  test::StartedEngine engine;
  test::DesktopHost host(ENGINE_PAGE);
  ASSERT_TRUE(host.wait_for_line(LOADED_ENGINE_PAGE));
  // The function lives on this document's window, so it has to be installed after the load and
  // would be lost if a click replaced the page.
  ASSERT_EQ(host.eval(CLICK_HARNESS), "true");

  std::vector<std::string> expected;
  for (const auto& click : CLICKS) {
    // The cancelled state is read as soon as dispatchEvent returns, so it does not depend on the
    // bridge's later answer: a refused request still leaves the click cancelled.
    EXPECT_EQ(host.eval("return clickOn(" + click.link + ");"), click.cancelled ? "true" : "false") << click.name;
    if (!click.opened_url.empty()) expected.push_back(click.opened_url);
  }
  // Requests are decided in order, so once the last one is in, every earlier one is too.
  ASSERT_EQ(host.eval("return clickOn({href: 'https://example.org/last', target: '_blank'});"), "true");
  // Ten rows expect a request, so this waits for the eleventh bridge line, the final click's. Its
  // address joins the expected list only afterwards, which is why the count adds one.
  ASSERT_TRUE(host.wait_for_line("bridge ", expected.size() + 1));
  expected.push_back("https://example.org/last");

  std::vector<std::string> requested;
  for (const auto& line : host.lines_with("bridge ")) {
    // Every bridge line is kept, so a request from a click that should be left alone shows up as
    // an extra entry.
    requested.push_back(requested_url(line));
    EXPECT_NE(line.find(R"(=> {"error":"not allowed")"), std::string::npos)
        << "the Engine's page was allowed: " << line;
  }
  EXPECT_EQ(requested, expected);
  EXPECT_TRUE(host.lines_with("open_url ").empty()) << "a refused request opened something";
  // The "#same-window" and "#self" rows are left to the page and may change the fragment, so only
  // the part before "#" must still match.
  EXPECT_EQ(host.eval("return location.href.split('#')[0];"), std::string("\"") + ENGINE_PAGE + "\"");
}

// No Engine is started, as the page comes from the orvane scheme. The same click that is refused
// on the Engine's page must here get through to the opener.
TEST(LinkRule, LocalContentOpensTheLinkWithTheSystemHandler) {
  test::DesktopHost host(LOCAL_PAGE);
  ASSERT_TRUE(host.wait_for_line(std::string("loaded ") + LOCAL_PAGE));
  ASSERT_EQ(host.eval(CLICK_HARNESS), "true");
  EXPECT_EQ(host.eval("return clickOn({href: 'https://example.org/from-local', target: '_blank'});"), "true");
  // The opening is reported apart from the click's own result, so it is waited for rather than
  // read at once.
  EXPECT_TRUE(host.wait_for_line("open_url https://example.org/from-local"));
}

}  // namespace
}  // namespace orvane
