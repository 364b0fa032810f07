#include "desktop/navigation_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::desktop {
namespace {

using enum NavigationOutcome;

const std::vector<std::string> OPENER_SCOPE = {"mailto:*", "tel:*", "http://*", "https://*"};

struct Case {
  const char* address;
  NavigationOutcome expected;  // for a user's click on a link
};

// Whatever else set a navigation off opens nothing: it goes on where a click would, and is kept out elsewhere.
void expect_outcomes(const NavigationRule& rule, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(rule.decide(c.address, NavigationCause::user_click), c.expected) << c.address;
    EXPECT_EQ(rule.decide(c.address, NavigationCause::other), c.expected == proceed ? proceed : keep_out) << c.address;
    EXPECT_EQ(rule.is_own(c.address), c.expected == proceed) << c.address;
  }
}

TEST(NavigationRule, TheWindowStaysOnItsOwnOriginAndTheLocalContent) {
  const NavigationRule rule("http://127.0.0.1:9876/", "orvane", OPENER_SCOPE);
  expect_outcomes(rule, {
                            {"http://127.0.0.1:9876/", proceed},
                            {"http://127.0.0.1:9876/settings?tab=1#top", proceed},
                            {"HTTP://127.0.0.1:9876/shouting", proceed},
                            {"http://127.0.0.1:9876", proceed},
                            {"orvane://localhost/index.html", proceed},
                            {"ORVANE://elsewhere/index.html", proceed},
                            {"blob:http://127.0.0.1:9876/8d4c9a1e", proceed},
                            {"http://127.0.0.1:9877/", open_externally},
                            {"http://localhost:9876/", open_externally},
                            {"https://127.0.0.1:9876/", open_externally},
                            {"http://127.0.0.1/", open_externally},
                            {"http://127.0.0.1:9876@example.org/", open_externally},
                            {"http://[::1]:9876/", open_externally},
                            {"https://example.org/page", open_externally},
                            {"mailto:someone@example.org", open_externally},
                            {"tel:+15551234567", open_externally},
                            {"blob:https://example.org/8d4c9a1e", keep_out},
                            {"blob:blob:http://127.0.0.1:9876/8d4c9a1e", keep_out},
                            {"about:blank", keep_out},
                            {"data:text/html,<p>hi</p>", keep_out},
                            {"file:///etc/passwd", keep_out},
                            {"ftp://example.org/file", keep_out},
                            {"javascript:alert(1)", keep_out},
                            {"ms-settings:network", keep_out},
                            {"https://example.org/with space", keep_out},
                            {"no scheme at all", keep_out},
                            {"", keep_out},
                        });
}

TEST(NavigationRule, WhatTheWindowIsGivenDecidesWhatIsItsOwnAndWhatOpens) {
  const char* const local = "orvane://localhost/index.html";
  const char* const engine = "http://127.0.0.1:9876/";
  const char* const web = "https://example.org/";
  // A backend that serves no local content: its scheme would only reach another program.
  expect_outcomes(NavigationRule(engine, "", OPENER_SCOPE), {{local, keep_out}, {engine, proceed}});
  // Links that do not open externally: everything foreign is only kept out.
  expect_outcomes(NavigationRule(engine, "orvane", {}), {{web, keep_out}, {"mailto:a@example.org", keep_out}});
  // A window that shows the local content has no other origin of its own.
  expect_outcomes(NavigationRule(local, "orvane", OPENER_SCOPE), {{local, proceed}, {engine, open_externally}});
  // A window address without an origin leaves only the local content.
  expect_outcomes(NavigationRule("", "orvane", OPENER_SCOPE), {{local, proceed}, {web, open_externally}});
}

TEST(NavigationRule, OwnAddressesBeginWithTheOwnPrefixes) {
  struct PrefixCase {
    const char* home;
    const char* local_scheme;
    std::vector<std::string> expected;
  };
  const PrefixCase cases[] = {
      {"http://127.0.0.1:9876/", "orvane", {"http://127.0.0.1:9876/", "blob:http://127.0.0.1:9876/", "orvane:"}},
      {"HTTP://Example.ORG:80/page", "", {"http://example.org/", "blob:http://example.org/"}},
      {"https://example.org:8443",
       "ORVANE",
       {"https://example.org:8443/", "blob:https://example.org:8443/", "orvane:"}},
      {"", "orvane", {"orvane:"}},
      {"about:blank", "", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NavigationRule(c.home, c.local_scheme, {}).own_prefixes(), c.expected) << c.home;
}

}  // namespace
}  // namespace orvane::desktop
