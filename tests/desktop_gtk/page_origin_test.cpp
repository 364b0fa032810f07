// Whether two page addresses share an origin: the check that keeps a page
// leaving for another origin from speaking for the next one.
#include "desktop/gtk/page_origin.h"

#include <gtest/gtest.h>

namespace orvane::desktop::gtk {
namespace {

struct OriginCase {
  const char* first;
  const char* second;
  bool same;
};

TEST(PageOrigin, ComparesSchemeHostAndPort) {
  const OriginCase cases[] = {
      {"http://127.0.0.1:9876/", "http://127.0.0.1:9876/other?q#f", true},
      {"http://127.0.0.1:9876/", "http://127.0.0.1:9877/", false},
      {"http://127.0.0.1:9876/", "http://localhost:9876/", false},
      {"http://example.org/", "http://example.org:80/", true},
      {"https://example.org/", "http://example.org/", false},
      {"HTTP://Example.ORG/", "http://example.org/", true},
      {"orvane://localhost/index.html", "orvane://localhost/", true},
      {"orvane://localhost/", "orvane://localhost.example/", false},
      {"orvane://localhost/", "http://localhost/", false},
      {"", "", false},
      {"not an address", "not an address", false},
      {"orvane://localhost/", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_origin(c.first, c.second), c.same) << c.first << " | " << c.second;
}

}  // namespace
}  // namespace orvane::desktop::gtk
