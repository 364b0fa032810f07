#include "shell/shell_config.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/web_grants.h"

namespace orvane {
namespace {

TEST(ShellConfig, Identity) {
  const ShellConfig config;
  EXPECT_EQ(config.identity.product_name, "Orvane");
  EXPECT_EQ(config.identity.version, "1.0.8");
  EXPECT_EQ(config.identity.identifier, "com.orvane.shell");
}

TEST(ShellConfig, OneCentredMainWindowShowingTheEngine) {
  const ShellConfig config;
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& window = config.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Orvane \xE6\x98\x9F\xE7\xA6\xBE\xE5\xBC\x95\xE6\x93\x8E");
  EXPECT_EQ(window.title.size(), 19u);
  EXPECT_EQ(window.url, "http://127.0.0.1:9876/");
  EXPECT_EQ(window.width, 1400);
  EXPECT_EQ(window.height, 900);
  EXPECT_EQ(window.min_width, 1024);
  EXPECT_EQ(window.min_height, 700);
  EXPECT_TRUE(window.centered);
}

TEST(ShellConfig, WindowIconIs16PixelsSquareRgba) {
  const ShellConfig config;
  EXPECT_EQ(config.window_icon.size, 16);
  ASSERT_EQ(config.window_icon.rgba.size(), 1024u);
  // The icon's corner is transparent and its centre opaque: real pixels, not filler.
  EXPECT_EQ(config.window_icon.rgba[3], 0);
  EXPECT_EQ(config.window_icon.rgba[(8 * 16 + 8) * 4 + 3], 255);
}

TEST(ShellConfig, LocalContentIsTheFiveStarterFilesUnderItsOwnScheme) {
  const ShellConfig config;
  EXPECT_EQ(config.local_content.scheme, "orvane");
  std::set<std::string> paths;
  for (const auto& file : config.local_content.files) {
    paths.emplace(file.path);
    EXPECT_FALSE(file.bytes.empty()) << file.path;
  }
  EXPECT_EQ(paths, (std::set<std::string>{"index.html", "main.js", "styles.css", "logo.svg", "orvane.png"}));
}

TEST(ShellConfig, GrantsAreTheShellGrants) {
  const ShellConfig config;
  EXPECT_EQ(config.grants.window_label, shell_grants().window_label);
  EXPECT_EQ(config.grants.operations, shell_grants().operations);
  EXPECT_EQ(config.grants.url_scope, shell_grants().url_scope);
}

}  // namespace
}  // namespace orvane
