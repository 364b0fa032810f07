// The Shell's pages for a failed load of the Engine's page: which one shows
// when, what they say, and that nothing in them loads from anywhere: they
// stand at the Engine's address, where the Shell's own files are not served.
#include "shell/service_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/base64.h"
#include "shell/shell_config.h"
#include "shell/shell_resources.h"

namespace orvane {
namespace {

TEST(Base64, MatchesTheStandardsVectorsAndKeepsEveryByte) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64(bytes), text) << text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ServicePages, EachSaysItsStateInChineseAndTheNotRunningPageNamesTheTraysStart) {
  const std::string starting = service_page_html(ServicePage::starting);
  const std::string stopped = service_page_html(ServicePage::not_running);
  EXPECT_TRUE(contains(starting, "正在启动服务…"));
  EXPECT_FALSE(contains(starting, NOT_RUNNING_HEADING));
  EXPECT_TRUE(contains(stopped, "服务未运行"));
  EXPECT_TRUE(contains(stopped, "“启动服务”"));
  EXPECT_FALSE(contains(stopped, STARTING_HEADING));
  for (const auto& page : {starting, stopped}) {
    EXPECT_TRUE(page.starts_with("<!doctype html>"));
    EXPECT_TRUE(contains(page, "<html lang=\"zh-CN\">"));
    EXPECT_TRUE(contains(page, "<meta charset=\"utf-8\">"));
  }
}

TEST(ServicePages, CarryTheLocalContentsLookWithEverythingInside) {
  const std::string page = service_page_html(ServicePage::starting);
  std::string_view stylesheet;
  for (const auto& file : shell_local_content())
    if (file.path == "styles.css") stylesheet = file.bytes;
  ASSERT_FALSE(stylesheet.empty());
  EXPECT_TRUE(contains(page, std::string(stylesheet))) << "the local content's stylesheet is not in the page";
  // Every picture is inside the page; a relative address would ask the Engine for it.
  int pictures = 0;
  for (auto at = page.find("src=\""); at != std::string::npos; at = page.find("src=\"", at + 1)) {
    ++pictures;
    EXPECT_EQ(page.compare(at + 5, 11, "data:image/"), 0) << page.substr(at, 40);
  }
  EXPECT_EQ(pictures, 2);
  EXPECT_FALSE(contains(page, "href=")) << "the page links to something outside it";
  EXPECT_FALSE(contains(page, "<script")) << "the page runs nothing: the Shell decides when to leave it";
}

TEST(ServicePages, TheWindowsFailurePageSaysStartingUntilTheStartUpWaitEnds) {
  const ShellConfig config;
  ASSERT_TRUE(config.windows.front().failure_page);
  const auto& failure_page = config.windows.front().failure_page;
  EXPECT_EQ(failure_page(), service_page_html(ServicePage::starting));
  config.startup_phase->end();
  EXPECT_EQ(failure_page(), service_page_html(ServicePage::not_running));
  EXPECT_EQ(ShellConfig{}.windows.front().failure_page(), service_page_html(ServicePage::starting))
      << "each Shell has a phase of its own";
}

}  // namespace
}  // namespace orvane
