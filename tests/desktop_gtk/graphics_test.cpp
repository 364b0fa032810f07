// Web views draw with WebKit's accelerated compositing only where a GPU
// render node exists; on software GL it costs without helping.
#include "desktop/gtk/graphics.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orvane {
namespace {

using desktop::gtk::choose_compositing;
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

WebKitHardwareAccelerationPolicy policy_of(WebKitWebView* view) {
  return webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view));
}

// The policy of a view after the choice, or before it without `dri`.
WebKitHardwareAccelerationPolicy policy(const std::filesystem::path* dri) {
  auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
  if (dri != nullptr) choose_compositing(view, *dri);
  const auto chosen = policy_of(view);
  g_object_unref(view);
  return chosen;
}

TEST(Compositing, IsOffWithoutARenderNodeAndLeftToWebKitWithOne) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  const test::TempDir without;
  const test::TempDir with;
  with.write("renderD128");
  const auto webkit_default = policy(nullptr);
  ASSERT_NE(webkit_default, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  EXPECT_EQ(policy(&without.path()), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  EXPECT_EQ(policy(&with.path()), webkit_default);
}

}  // namespace
}  // namespace orvane
