// Web views draw with WebKit's accelerated compositing only where a GPU
// render node exists; on software GL it costs without helping. (No web view
// is made here: WebKit's own allocations would outlive the test process's
// leak check.)
#include "desktop/gtk/graphics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orvane {
namespace {

using desktop::gtk::has_render_node;

struct DriCase {
  const char* name;
  std::vector<std::string> entries;  // files in the directory; none: no directory at all
  bool render_node;
};

class RenderNode : public testing::TestWithParam<DriCase> {};

TEST_P(RenderNode, IsARenderDEntry) {
  const test::TempDir dir;
  for (const auto& entry : GetParam().entries) dir.write(entry);
  const auto dri = GetParam().entries.empty() ? dir.path() / "absent" : dir.path();
  EXPECT_EQ(has_render_node(dri), GetParam().render_node);
}

INSTANTIATE_TEST_SUITE_P(Dri, RenderNode,
                         testing::Values(DriCase{"no_directory", {}, false}, DriCase{"card_only", {"card0"}, false},
                                         DriCase{"card_and_render_node", {"card0", "renderD128"}, true},
                                         DriCase{"render_node_only", {"renderD129"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
