// Orvane.exe itself on a machine without the WebView2 runtime: the fatal
// start-up error of a window that cannot be created, on standard error and
// in the user's log file, or in a message box where nobody reads either.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "desktop/win32/runtime/environment_loader.h"
#include "desktop/win32/runtime/runtime_folder.h"
#include "desktop/win32/startup_failure.h"
#include "platform/environment.h"
#include "support/log_lines.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/win32/captured_run.h"
#include "support/win32/start_without_streams.h"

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

const std::string FATAL_LINE = "setup failed: cannot create the window \"main\": ";

// Wine starts a session's desktop process when a program first needs it, and
// that process keeps the standard streams of the program that caused it open.
// Started by the test itself, it holds none of Orvane.exe's, whose error
// stream the test reads to its end. Orvane.exe's log file goes to a folder
// of the test's.
class ShellExecutable : public testing::Test {
 protected:
  ShellExecutable() { ::GetDesktopWindow(); }

  std::string log_text() const { return test::read_file(local.path() / "Orvane" / "logs" / "orvane.log"); }

  // The log holds a line that starts with `start` after its timestamp, and only one.
  bool logged_once(const std::string& start) const {
    const auto lines = test::text_lines(log_text());
    return std::ranges::count_if(lines, [&](const std::string& line) {
             const auto text = test::after_timestamp(line);
             return text && text->starts_with(start);
           }) == 1;
  }

  void expect_fatal_advice(const test::CapturedRun& run, const std::string& cause) const {
    ASSERT_TRUE(run.exit_code) << (run.start_failure.empty() ? "Orvane.exe did not end" : run.start_failure);
    EXPECT_NE(*run.exit_code, 0u);
    const std::string line = FATAL_LINE + INSTALL_RUNTIME_ADVICE;
    EXPECT_EQ(run.standard_error.rfind(line, 0), 0u) << run.standard_error;
    EXPECT_NE(run.standard_error.find(cause), std::string::npos) << run.standard_error;
    EXPECT_TRUE(logged_once(line)) << log_text();
  }

  const test::TempDir local;
  const test::ScopedEnv local_variable{"LOCALAPPDATA", platform::path_text(local.path())};
};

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

// The message box Orvane.exe shows, once it is on screen.
HWND message_box_of(DWORD process) {
  struct Search {
    DWORD process;
    HWND found = nullptr;
  } search{process};
  ::EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(parameter);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t name[16] = L"";
        ::GetClassNameW(window, name, 16);
        if (owner != search.process || std::wstring(name) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
        search.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(ShellExecutable, StartedWithoutStandardErrorItSaysSoInAMessageBoxAndInTheLog) {
  auto shell = test::start_without_streams(shell_executable(), {});
  ASSERT_TRUE(shell) << shell.error().describe();
  // A failed test leaves no box waiting behind it.
  const std::unique_ptr<void, void (*)(HANDLE)> ended(shell->get(),
                                                      [](HANDLE process) { ::TerminateProcess(process, 1); });
  HWND box = nullptr;
  ASSERT_TRUE(test::wait_until([&] { return (box = message_box_of(::GetProcessId(shell->get()))) != nullptr; }, 60s))
      << "no message box; the log:\n"
      << log_text();
  // The line is in the log while the box still waits for the user.
  EXPECT_TRUE(test::wait_until([&] { return logged_once(FATAL_LINE + INSTALL_RUNTIME_ADVICE); })) << log_text();
  wchar_t text[2048] = L"";
  ::GetDlgItemTextW(box, 0xFFFF, text, 2048);  // a message box's text is its static control 0xFFFF
  // The box speaks plainly, not in the log's technical terms.
  EXPECT_EQ(std::wstring(text), startup_failure_text(FATAL_LINE + INSTALL_RUNTIME_ADVICE, "Orvane"));
  // "No": the test opens no download page.
  ::PostMessageW(box, WM_COMMAND, IDNO, 0);
  const auto code = test::exit_code_within(*shell, 60s);
  ASSERT_TRUE(code) << "Orvane.exe still runs";
  EXPECT_NE(*code, 0ul);
}

}  // namespace
}  // namespace orvane::desktop::win32
