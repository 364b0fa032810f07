#include "shell/shell_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "shell/release_delay.h"
#include "shell/web_grants.h"
#include "support/capture_log.h"
#include "support/scoped_env.h"

namespace orvane {
namespace {

TEST(ShellConfig, Identity) {
  const ShellConfig config;
  EXPECT_EQ(config.identity.product_name, "Orvane");
  EXPECT_EQ(config.identity.version, ORVANE_PROJECT_VERSION);
  EXPECT_EQ(config.identity.identifier, "com.orvane.shell");
}

TEST(ShellConfig, OneCentredMainWindowShowingTheEngine) {
  const ShellConfig config;
  // Stops the test on a wrong count, because front() on an empty list is undefined.
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& window = config.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Orvane \xE6\x98\x9F\xE7\xA6\xBE\xE5\xBC\x95\xE6\x93\x8E");
  // Counts bytes, not characters: "Orvane " is 7 and the four Chinese characters take 3 each, 7 +
  // 12 = 19.
  EXPECT_EQ(window.title.size(), 19u);
  EXPECT_EQ(window.url, "http://127.0.0.1:9876/");
  EXPECT_EQ(window.width, 1400);
  EXPECT_EQ(window.height, 900);
  EXPECT_EQ(window.min_width, 1024);
  EXPECT_EQ(window.min_height, 700);
  EXPECT_TRUE(window.centered);
}

TEST(ReleaseDelay, ParsesWholeSecondsAndRefusesAnythingElse) {
  struct Case {
    std::optional<std::string> value;
    // Empty when the text is refused. An unset variable is not refused: it gives 600, whereas a
    // variable set to empty text is.
    std::optional<int> seconds;
  };
  const Case cases[] = {
      {std::nullopt, 600}, {"0", 0},           {"5", 5},
      {"000030", 30},      {"999999999", 999999999},
      {"", std::nullopt},  {"1000000000", std::nullopt}, {"-5", std::nullopt},
      {"+5", std::nullopt}, {" 5", std::nullopt},        {"5s", std::nullopt},
      {"1.5", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_release_delay(c.value), c.seconds) << c.value.value_or("(unset)");
}

TEST(ReleaseDelay, TheMainWindowTakesItFromTheEnvironmentAndABadValueGetsTheDefaultAndALine) {
  {
    const test::ScopedEnv delay(RELEASE_HIDDEN_AFTER_VARIABLE, "0");
    EXPECT_EQ(read_shell_config().windows.front().release_hidden_after_s, 0);
  }
  {
    const test::ScopedEnv delay(RELEASE_HIDDEN_AFTER_VARIABLE, std::nullopt);
    EXPECT_EQ(read_shell_config().windows.front().release_hidden_after_s, 600);
  }
  // The value is written printable, as in every line: one that is not UTF-8 is reported too.
  const std::pair<const char*, const char*> bad_values[] = {
      {"ten", "ten"},
      {"\xFF", R"(\xFF)"},
      {"5\n[shell] quit", R"(5\x0A[shell] quit)"},
  };
  for (const auto& [value, shown] : bad_values) {
    const test::ScopedEnv delay(RELEASE_HIDDEN_AFTER_VARIABLE, value);
    const test::CapturedLog log;
    EXPECT_EQ(read_shell_config().windows.front().release_hidden_after_s, 600) << shown;
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[shell] ORVANE_RELEASE_HIDDEN_AFTER=\"" + std::string(shown) +
                                                    "\" is not a number of seconds; using 600"});
  }
}

TEST(ShellConfig, BuildingOneReadsNothingAndSaysNothing) {
  const test::ScopedEnv delay(RELEASE_HIDDEN_AFTER_VARIABLE, "ten");
  const test::CapturedLog log;
  EXPECT_EQ(ShellConfig().windows.front().release_hidden_after_s, DEFAULT_RELEASE_HIDDEN_AFTER_S);
  EXPECT_EQ(ShellConfig(5).windows.front().release_hidden_after_s, 5);
  EXPECT_TRUE(log.lines().empty());
}

TEST(ShellConfig, WindowIconIs16PixelsSquareRgba) {
  const ShellConfig config;
  EXPECT_EQ(config.window_icon.size, 16);
  // 16 x 16 pixels of 4 bytes each make 1024. Alpha is the fourth byte, so index 3 belongs to the
  // first pixel.
  ASSERT_EQ(config.window_icon.rgba.size(), 1024u);
  // The icon's corner is transparent and its centre opaque: real pixels, not filler.
  EXPECT_EQ(config.window_icon.rgba[3], 0);
  // Row 8, column 8: (8 * 16 + 8) * 4 + 3 = 547, that pixel's alpha byte.
  EXPECT_EQ(config.window_icon.rgba[(8 * 16 + 8) * 4 + 3], 255);
}

TEST(ShellConfig, LocalContentIsTheFiveStarterFilesUnderItsOwnScheme) {
  const ShellConfig config;
  EXPECT_EQ(config.local_content.scheme, "orvane");
  // A set, so the order of the files does not matter.
  std::set<std::string> paths;
  for (const auto& file : config.local_content.files) {
    paths.emplace(file.path);
    EXPECT_FALSE(file.bytes.empty()) << file.path;
  }
  EXPECT_EQ(paths, (std::set<std::string>{"index.html", "main.js", "styles.css", "logo.svg", "orvane.png"}));
}

// Only checks that the config passes the grants on; their contents are pinned by the ShellGrants
// tests.
TEST(ShellConfig, GrantsAreTheShellGrants) {
  const ShellConfig config;
  EXPECT_EQ(config.grants.window_label, shell_grants().window_label);
  EXPECT_EQ(config.grants.operations, shell_grants().operations);
  EXPECT_EQ(config.grants.url_scope, shell_grants().url_scope);
}

}  // namespace
}  // namespace orvane
