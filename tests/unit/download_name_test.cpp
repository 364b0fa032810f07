/*
 * Runs safe_download_name over a table of suggested names and compares each answer with the name
 * that should be offered.
 */
#include "desktop/download_name.h"

#include <gtest/gtest.h>

namespace orvane::desktop {
namespace {

TEST(DownloadName, KeepsOnlyAPlainVisibleNameOfTheSuggestion) {
  struct Case {
    const char* suggested;
    const char* offered;
  };
  // Leading dots and spaces are stripped together, so " . .hidden" gives "hidden". Where nothing
  // is left, as with "..", "folder/" or an empty suggestion, the answer is "download".
  const Case cases[] = {
      {"notes.txt", "notes.txt"},
      {"报告 2026.pdf", "报告 2026.pdf"},
      {"archive.tar.gz", "archive.tar.gz"},
      {".profile", "profile"},
      {"..bashrc", "bashrc"},
      {" . .hidden", "hidden"},
      {"../../.ssh/authorized_keys", "authorized_keys"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\someone\\notes.txt", "notes.txt"},
      {"folder/", "download"},
      {"..", "download"},
      {"", "download"},
      {"line\nbreak\t.txt", "linebreak.txt"},
      {"\x7f.rc", "rc"},
      {"trailing.txt  ", "trailing.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.offered) << c.suggested;
}

}  // namespace
}  // namespace orvane::desktop
