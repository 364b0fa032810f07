// Orvane.exe itself on a machine without the WebView2 runtime: the fatal
// start-up error of a window that cannot be created.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "desktop/win32/runtime/environment_loader.h"
#include "desktop/win32/runtime/runtime_folder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/win32/captured_run.h"

namespace orvane::desktop::win32 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path shell_executable() { return program_directory() / ORVANE_EXE_FROM_TESTS; }

// The runtime's registry value for the current user, removed again afterwards.
class RegisteredRuntime {
 public:
  explicit RegisteredRuntime(const fs::path& folder) {
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, RUNTIME_CLIENT_STATE_KEY, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                      nullptr, &key, nullptr);
    const std::wstring value = folder.native();
    ::RegSetValueExW(key, RUNTIME_FOLDER_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
  ~RegisteredRuntime() { ::RegDeleteKeyExW(HKEY_CURRENT_USER, RUNTIME_CLIENT_STATE_KEY, KEY_WOW64_32KEY, 0); }
  RegisteredRuntime(const RegisteredRuntime&) = delete;
  RegisteredRuntime& operator=(const RegisteredRuntime&) = delete;
};

// Wine starts a session's desktop process when a program first needs it, and
// that process keeps the standard streams of the program that caused it open.
// Started by the test itself, it holds none of Orvane.exe's, whose error
// stream the test reads to its end.
class ShellExecutable : public testing::Test {
 protected:
  ShellExecutable() { ::GetDesktopWindow(); }
};

void expect_fatal_advice(const test::CapturedRun& run, const std::string& cause) {
  ASSERT_TRUE(run.exit_code) << (run.start_failure.empty() ? "Orvane.exe did not end" : run.start_failure);
  EXPECT_NE(*run.exit_code, 0u);
  EXPECT_EQ(run.standard_error.rfind(
                "setup failed: cannot create the window \"main\": " + std::string(INSTALL_RUNTIME_ADVICE), 0),
            0u)
      << run.standard_error;
  EXPECT_NE(run.standard_error.find(cause), std::string::npos) << run.standard_error;
}

TEST_F(ShellExecutable, WithoutAnyRuntimeItEndsAdvisingToInstallIt) {
  ASSERT_TRUE(fs::exists(shell_executable())) << shell_executable();
  expect_fatal_advice(test::run_capturing_errors(shell_executable(), 60s), "no runtime is registered");
}

TEST_F(ShellExecutable, ARegisteredRuntimeWithoutItsLibraryIsAMissingRuntime) {
  const test::TempDir tree;
  const RegisteredRuntime registered(tree.path() / "removed runtime");
  expect_fatal_advice(test::run_capturing_errors(shell_executable(), 60s), "EmbeddedBrowserWebView.dll");
}

TEST_F(ShellExecutable, ARuntimeThatMakesNoEnvironmentIsAMissingRuntime) {
  const test::TempDir tree;
  const fs::path library = tree.path() / "runtime" / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
  fs::create_directories(library.parent_path());
  fs::copy_file(program_directory() / "fake_webview2_runtime.dll", library);
  const RegisteredRuntime registered(tree.path() / "runtime");
  // The stand-in answers with E_ABORT and no environment (fake_runtime/fake_runtime.cpp).
  expect_fatal_advice(test::run_capturing_errors(shell_executable(), 60s), "0x80004004");
}

}  // namespace
}  // namespace orvane::desktop::win32
