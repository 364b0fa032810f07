// Finding and starting the WebView2 runtime, against a stand-in library that
// records how it was called (fake_runtime/fake_runtime.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "desktop/win32/com/callback.h"
#include "desktop/win32/runtime/environment_loader.h"
#include "platform/environment.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::desktop::win32 {
namespace {

namespace fs = std::filesystem;
using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using EnvironmentHandler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

// Checks both the order of the list and what is left out of it: an entry that is absent and one
// that is an empty string are treated alike.
TEST(RegisteredRuntimeFolders, MachineWideComesFirstAndEmptyCountsAsMissing) {
  struct Case {
    const char* name;
    std::optional<std::wstring> machine, user;
    std::vector<std::wstring> expected;
  };
  const Case cases[] = {
      {"both", L"C:\\machine", L"C:\\user", {L"C:\\machine", L"C:\\user"}},
      {"user only", std::nullopt, L"C:\\user", {L"C:\\user"}},
      {"machine empty", L"", L"C:\\user", {L"C:\\user"}},
      {"machine only", L"C:\\machine", std::nullopt, {L"C:\\machine"}},
      {"none", std::nullopt, std::nullopt, {}},
      {"both empty", L"", L"", {}},
  };
  for (const auto& c : cases) {
    // The lambda plays the registry: it gives the machine value for HKEY_LOCAL_MACHINE and the
    // user value for any other root.
    const auto folders =
        registered_runtime_folders([&](HKEY root) { return root == HKEY_LOCAL_MACHINE ? c.machine : c.user; });
    EXPECT_EQ(folders, c.expected) << c.name;
  }
}

// What the stand-in library wrote about its call.
std::map<std::wstring, std::wstring> read_report(const fs::path& file) {
  std::map<std::wstring, std::wstring> fields;
  // The report is raw wide characters, two bytes each on Windows, so the byte count is divided by
  // the character size. Eight bytes holding "a=1" and a line feed become four characters.
  const std::string bytes = test::read_file(file);
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  size_t start = 0;
  // Only lines closed by a line feed are taken; text after the last one is left out.
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    const std::wstring line = text.substr(start, end - start);
    const size_t equals = line.find(L'=');
    // Splits at the first equals sign, so a value may contain further ones. A line without any is
    // skipped, and a repeated name keeps its last value.
    if (equals != std::wstring::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

// The library has to lie beside the test program, since the tests below copy it from there.
fs::path stand_in_library() { return program_directory() / "fake_webview2_runtime.dll"; }

class RuntimeLoader : public testing::Test {
 protected:
  // Installs the stand-in as the runtime library of a runtime folder.
  fs::path install_runtime(const std::string& name = "runtime 1.0") const {
    // The name sets one runtime apart from another in the same tree. The path below it is the one
    // the code under test must look in.
    const fs::path folder = tree.path() / name;
    fs::create_directories(folder / "EBWebView" / "x64");
    fs::copy_file(stand_in_library(), folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll");
    return folder;
  }
  // Puts the stand-in beside a program as its WebView2Loader.dll.
  fs::path install_loader() const {
    // Only the returned folder is passed on as the program's, so the real folder of the test
    // program plays no part.
    const fs::path program = tree.path() / "program";
    fs::create_directories(program);
    fs::copy_file(stand_in_library(), program / "WebView2Loader.dll");
    return program;
  }
  // Gives the same registered folder for every registry root. The default empty program folder
  // stands for a program with no loader beside it.
  EnvironmentRequest request(std::optional<std::wstring> registered, fs::path program = {}) const {
    return {.program_directory = std::move(program),
            .user_data_folder = tree.path() / "data",
            .read_runtime_key = [registered](HKEY) { return registered; }};
  }
  // A request that finds `machine` registered under HKLM and `user` under HKCU.
  EnvironmentRequest request(std::optional<std::wstring> machine, std::optional<std::wstring> user) const {
    // Starts from the plain request and replaces only the registry reader, which now tells the two
    // roots apart.
    EnvironmentRequest asked = request(std::nullopt);
    asked.read_runtime_key = [machine, user](HKEY root) { return root == HKEY_LOCAL_MACHINE ? machine : user; };
    return asked;
  }
  // The handler object is held until start_environment returns, and its codes go to
  // handler_results. The returned status and those codes are separate results: a start can succeed
  // while the handler is told of a failure.
  Status start(const EnvironmentRequest& asked) {
    auto handler = com::make_callback<EnvironmentHandler>([this](HRESULT code, webview2::ICoreWebView2Environment*) {
      handler_results.push_back(code);
      return S_OK;
    });
    return start_environment(asked, handler.get());
  }
  std::map<std::wstring, std::wstring> report() const { return read_report(report_file); }

  // These members depend on each other in this order: the report path is built from the tree and
  // the variable from the report path. They are destroyed in reverse, so the folder is the last of
  // the three to go.
  const test::TempDir tree;
  const fs::path report_file = tree.path() / "report.txt";
  const test::ScopedEnv report_variable{L"ORVANE_FAKE_RUNTIME_REPORT", report_file.native()};
  std::vector<HRESULT> handler_results;
};

// Searching backwards from position 0 can only match at the very start, so this requires the error
// to begin with the advice. The failed assertion on ok() leaves this helper only, not the calling
// test.
void expect_install_advice(const Status& status) {
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().rfind(INSTALL_RUNTIME_ADVICE, 0), 0u) << status.error();
}

TEST_F(RuntimeLoader, NoRegisteredRuntimeAndNoLoaderAdvisesInstallingTheRuntime) {
  const Status status = start(request(std::nullopt));
  expect_install_advice(status);
  EXPECT_NE(status.error().find("no runtime is registered"), std::string::npos);
  EXPECT_TRUE(handler_results.empty());
}

TEST_F(RuntimeLoader, ARegisteredFolderWithoutTheLibraryAdvisesInstallingTheRuntime) {
  // The folder "gone" is never created, so the registry names a place that does not exist.
  const Status status = start(request((tree.path() / "gone").native()));
  expect_install_advice(status);
  EXPECT_NE(status.error().find("EmbeddedBrowserWebView.dll"), std::string::npos) << status.error();
  EXPECT_TRUE(handler_results.empty());
}

TEST_F(RuntimeLoader, TheInstalledRuntimeIsStartedWithTheUserDataFolderAndOurHandler) {
  const Status status = start(request(install_runtime().native()));
  ASSERT_TRUE(status.ok()) << status.error();
  const auto called = report();
  EXPECT_EQ(called.at(L"entry"), L"runtime");
  EXPECT_EQ(called.at(L"installed"), L"1");
  EXPECT_EQ(called.at(L"kind"), L"0");
  EXPECT_EQ(called.at(L"data"), (tree.path() / "data").native());
  EXPECT_EQ(called.at(L"options"), L"none");
  EXPECT_EQ(handler_results, std::vector<HRESULT>{E_ABORT});
}

TEST_F(RuntimeLoader, TheFirstRegisteredFolderThatHoldsTheRuntimeIsUsed) {
  // A stale entry names a folder the runtime has left: it is there, without the library.
  const fs::path stale = tree.path() / "stale runtime";
  fs::create_directories(stale / "EBWebView");
  const fs::path machine = install_runtime("machine runtime");
  const fs::path user = install_runtime("user runtime");
  // One row of the table: what each root has registered, and which folder must win. The failure
  // text is looked at only when no folder is expected to be used.
  struct Case {
    const char* name;
    std::optional<fs::path> machine, user;
    std::optional<fs::path> used;  // nothing: start-up fails
    const char* failure = "";
  };
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt, std::nullopt, "no runtime is registered"},
      {"stale only", stale, std::nullopt, std::nullopt, "EmbeddedBrowserWebView.dll"},
      {"good machine-wide", machine, std::nullopt, machine},
      {"stale machine-wide, good per-user", stale, user, user},
      {"both good", machine, user, machine},
  };
  // Turns a folder into the text a registry value would hold, and keeps nothing as nothing.
  const auto native = [](const std::optional<fs::path>& folder) {
    return folder ? std::optional<std::wstring>(folder->native()) : std::nullopt;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the report of the previous row. Otherwise an old file would make a failing start
    // look as if the library had been called, or would name the wrong library.
    fs::remove(report_file);
    const Status status = start(request(native(c.machine), native(c.user)));
    if (!c.used) {
      expect_install_advice(status);
      EXPECT_NE(status.error().find(c.failure), std::string::npos) << status.error();
      EXPECT_FALSE(fs::exists(report_file));
      continue;
    }
    ASSERT_TRUE(status.ok()) << status.error();
    // Compares the files themselves and not the spelling of their paths, since the library may
    // report its own path in another form.
    EXPECT_TRUE(fs::equivalent(report().at(L"library"), *c.used / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll"));
  }
}

// Both ways of starting are open here, so the reported entry tells which one was chosen.
TEST_F(RuntimeLoader, ALoaderBesideTheProgramIsPreferredToTheRegisteredRuntime) {
  const Status status = start(request(install_runtime().native(), install_loader()));
  ASSERT_TRUE(status.ok()) << status.error();
  const auto called = report();
  EXPECT_EQ(called.at(L"entry"), L"loader");
  EXPECT_EQ(called.at(L"browser"), L"(null)");  // the loader picks the installed runtime itself
  EXPECT_EQ(called.at(L"data"), (tree.path() / "data").native());
  EXPECT_EQ(handler_results, std::vector<HRESULT>{E_ABORT});
}

TEST_F(RuntimeLoader, ARefusalOfTheRuntimeAdvisesInstallingItAndNamesTheCode) {
  const test::ScopedEnv refuse{L"ORVANE_FAKE_RUNTIME_RESULT", std::wstring(L"80070002")};
  const Status status = start(request(install_runtime().native()));
  expect_install_advice(status);
  EXPECT_NE(status.error().find("0x80070002"), std::string::npos) << status.error();
  EXPECT_TRUE(handler_results.empty());
}

// Takes the path apart from its end: WebView2, then the identifier, then whatever LOCALAPPDATA
// holds on this machine.
TEST_F(RuntimeLoader, TheUserDataFolderLiesUnderLocalApplicationData) {
  const auto folder = user_data_folder_for("com.example.app");
  EXPECT_EQ(folder.filename(), "WebView2");
  EXPECT_EQ(folder.parent_path().filename(), "com.example.app");
  const auto local = platform::environment_path("LOCALAPPDATA");
  ASSERT_TRUE(local);
  EXPECT_EQ(folder.parent_path().parent_path(), *local);
}

// The real registry of the test's Wine prefix, in the 32-bit view the
// updater writes; the key is removed again afterwards.
class RuntimeRegistryKey : public testing::Test {
 protected:
  // Runs after a failed assertion as well, so no key is left for the next test. It uses the same
  // 32-bit view as write; when no key was written the call finds nothing and its result is
  // ignored.
  ~RuntimeRegistryKey() override { ::RegDeleteKeyExW(HKEY_CURRENT_USER, RUNTIME_CLIENT_STATE_KEY, KEY_WOW64_32KEY, 0); }
  // The size is in bytes, and for a string it has to include the closing null. If the key cannot
  // be made, the assertion returns before anything is written to it.
  void write(DWORD type, const void* data, DWORD bytes) const {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, RUNTIME_CLIENT_STATE_KEY, 0, nullptr, 0,
                                KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, RUNTIME_FOLDER_VALUE, 0, type, static_cast<const BYTE*>(data), bytes);
    ::RegCloseKey(key);
  }
};

TEST_F(RuntimeRegistryKey, AStringValueNamesTheFolder) {
  const std::wstring folder = L"C:\\Runtime 星禾\\120.0";
  // The folder has 19 characters, so (19 + 1) * 2 = 40 bytes are written. The text read back must
  // come without the closing null to equal the folder.
  write(REG_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(read_runtime_key(HKEY_CURRENT_USER), folder);
}

TEST_F(RuntimeRegistryKey, AValueOfAnotherTypeOrNoKeyNamesNothing) {
  // This read must stand before the write, as it covers the case where there is no key yet.
  EXPECT_EQ(read_runtime_key(HKEY_CURRENT_USER), std::nullopt);
  const DWORD number = 7;
  write(REG_DWORD, &number, sizeof number);
  EXPECT_EQ(read_runtime_key(HKEY_CURRENT_USER), std::nullopt);
}

}  // namespace
}  // namespace orvane::desktop::win32
