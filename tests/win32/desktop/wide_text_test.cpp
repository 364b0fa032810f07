// The Windows backend's one conversion between our UTF-8 and the API's UTF-16.
#include "desktop/win32/wide_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvane::desktop::win32 {
namespace {

TEST(WideText, ValidTextConvertsBothWaysUnchanged) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"ASCII", "http://127.0.0.1:9876/", L"http://127.0.0.1:9876/"},
      {"CJK", "\xe6\x98\x9f\xe7\xa6\xbe", L"\u661f\u79be"},
      {"beyond the BMP", "\xf0\x9f\x98\x80", L"\xd83d\xde00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_wide(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(to_wide_exact(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(to_utf8(c.utf16), c.utf8) << c.name;
  }
}

// How many U+FFFD an ill-formed sequence becomes has varied between Windows
// versions; that the rest of the text survives has not.
TEST(WideText, IllFormedUtf8IsReplacedForShowingAndRefusedWhereItMustBeExact) {
  for (const std::string bad : {"a\x80z", "a\xc0\x80z", "a\xed\xa0\x80z", "a\xe6\x98z", "a\xf4\x90\x80\x80z"}) {
    const std::wstring shown = to_wide(bad);
    EXPECT_TRUE(shown.starts_with(L'a') && shown.ends_with(L'z')) << bad;
    EXPECT_NE(shown.find(L'\ufffd'), std::wstring::npos) << bad;
    EXPECT_EQ(to_wide_exact(bad), std::nullopt) << bad;
  }
}

TEST(WideText, Utf16BecomesUtf8WithLoneSurrogatesReplaced) {
  EXPECT_EQ(to_utf8(L""), "");
  EXPECT_EQ(to_utf8(L"\u661f\u79be \xd83d\xde00"), "\xe6\x98\x9f\xe7\xa6\xbe \xf0\x9f\x98\x80");
  EXPECT_EQ(to_utf8(std::wstring(L"a\xd800z")), "a\xef\xbf\xbdz");
  EXPECT_EQ(to_utf8(std::wstring(L"\xdc00")), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace orvane::desktop::win32
