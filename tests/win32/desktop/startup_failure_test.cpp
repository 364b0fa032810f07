// The message box of a failed start: plain words in the Shell's language,
// with no internal names, and the technical error only where it is all there is.
#include "desktop/win32/startup_failure.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/win32/runtime/environment_loader.h"
#include "desktop/win32/wide_text.h"

namespace orvane::desktop::win32 {
namespace {

// Names a person has no use for, which the technical errors carry.
const std::wstring INTERNAL_NAMES[] = {L"setup failed", L"\"main\"", L"cannot create", L".dll", L"0x8", L"registered"};

TEST(StartupFailure, AMissingRuntimeIsToldInPlainChineseWithTheDownloadQuestion) {
  for (const std::string& cause : {std::string("no runtime is registered for the stable channel"),
                                   std::string("C:\\Runtime\\EmbeddedBrowserWebView.dll failed with 0x80004004")}) {
    const std::string error = "cannot create the window \"main\": " + runtime_failure(cause).error();
    const std::wstring text = startup_failure_text(error, "Orvane");
    EXPECT_EQ(text.rfind(L"Orvane 需要 Microsoft Edge WebView2 运行时", 0), 0u) << to_utf8(text);
    EXPECT_NE(text.find(L"现在打开下载页面吗？"), std::wstring::npos) << to_utf8(text);
    for (const auto& name : INTERNAL_NAMES) EXPECT_EQ(text.find(name), std::wstring::npos) << to_utf8(name);
  }
}

TEST(StartupFailure, AnyOtherFailureSaysTheProgramCannotStartAndGivesTheDetails) {
  const std::wstring text = startup_failure_text("cannot create the tray icon: refused", "Orvane");
  EXPECT_EQ(text, L"Orvane 无法启动。\r\n\r\n详细信息：cannot create the tray icon: refused");
}

TEST(StartupFailure, TheDownloadPageIsTheOneTheAdviceNames) {
  EXPECT_NE(std::string(INSTALL_RUNTIME_ADVICE).find(RUNTIME_DOWNLOAD_PAGE), std::string::npos);
}

}  // namespace
}  // namespace orvane::desktop::win32
