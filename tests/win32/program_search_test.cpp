// Which file a program name stands for: own directory, system directories,
// absolute PATH entries; never the current directory.
#include "platform/win32/program_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/environment.h"
#include "platform/process.h"
#include "support/child_report.h"
#include "support/scoped_env.h"
#include "support/scoped_working_directory.h"
#include "support/temp_dir.h"
#include "support/win32/helper_program.h"

namespace orvane::platform::win32 {
namespace {

namespace fs = std::filesystem;
using test::ScopedWorkingDirectory;

// The returned length leaves out the terminating zero, so it is exactly the text to take from the
// buffer.
fs::path system_directory() {
  wchar_t buffer[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
  return fs::path(std::wstring(buffer, length));
}

// Copies of the helper under one name in several places: the current
// directory, a relative PATH entry, and absolute PATH entries where the first
// holds only a directory of that name.
class Win32ProgramSearch : public ::testing::Test {
 protected:
  static constexpr const char* NAME = "orvane-search-probe";

  // The copies under "cwd" are traps: finding one would mean that the current directory or a
  // relative entry was searched. In "second dir", cmd.exe and the helper's own file name are traps
  // as well, since the system directory and our own directory come before PATH.
  void SetUp() override {
    place_copy(temp.path() / "cwd" / "orvane-search-probe.exe");
    place_copy(temp.path() / "cwd" / "relative bin" / "orvane-search-probe.exe");
    fs::create_directories(temp.path() / "first" / "orvane-search-probe.exe");
    place_copy(temp.path() / "second dir" / "orvane-search-probe.exe");
    place_copy(temp.path() / "second dir" / test::helper_path().filename());
    place_copy(temp.path() / "second dir" / "cmd.exe");
  }

  // copy_file fails when the target already exists, so each target can be placed only once.
  static void place_copy(const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(test::helper_path(), target);
  }

  // "relative bin" and an empty entry, then the absolute ones, the last in quotes.
  std::wstring path_variable() const {
    // With the temporary directory as T, this gives: relative bin;;T\first;"T\second dir". The
    // quotes are not part of the directory's name.
    return L"relative bin;;" + (temp.path() / "first").native() + L";\"" + (temp.path() / "second dir").native() +
           L"\"";
  }

  const test::TempDir temp;
};

struct SearchCase {
  const char* name;
  fs::path program;
  // A function, because the temporary directory is known only once the test runs.
  fs::path (*expected)(const fs::path& temp);
};

const SearchCase SEARCH_CASES[] = {
    {"bare name gets .exe and the first absolute entry holding a file", "orvane-search-probe",
     [](const fs::path& temp) { return temp / "second dir" / "orvane-search-probe.exe"; }},
    {"bare name with its extension", "orvane-search-probe.exe",
     [](const fs::path& temp) { return temp / "second dir" / "orvane-search-probe.exe"; }},
    {"own directory comes first", "orvane_win32_helper", [](const fs::path&) { return test::helper_path(); }},
    {"system directory comes before PATH", "cmd", [](const fs::path&) { return system_directory() / "cmd.exe"; }},
    {"relative path is taken from our directory", fs::path("second dir") / "orvane-search-probe.exe",
     [](const fs::path& temp) { return temp / "second dir" / "orvane-search-probe.exe"; }},
};

TEST_F(Win32ProgramSearch, FindsTheFileInTheSearchOrder) {
  // The last case has a directory part and is resolved against this directory.
  const ScopedWorkingDirectory inside(temp.path());
  const test::ScopedEnv path(L"PATH", path_variable());
  for (const auto& test : SEARCH_CASES) {
    SCOPED_TRACE(test.name);
    auto found = find_program(test.program);
    ASSERT_TRUE(found.ok()) << found.error().describe();
    EXPECT_TRUE(fs::equivalent(*found, test.expected(temp.path()))) << path_text(*found);
  }
}

TEST_F(Win32ProgramSearch, TheCurrentDirectoryAndRelativeEntriesAreNeverSearched) {
  const ScopedWorkingDirectory inside(temp.path() / "cwd");
  // Each entry is relative or empty, the last one relative because it names no drive. Both "." and
  // "relative bin" would lead to a copy, so searching either would start a child instead of
  // failing.
  const test::ScopedEnv path(L"PATH", L"relative bin;;.;cwd;\\relative to the drive");
  const auto child = spawn_process({NAME, {"exit", "0"}, {}});
  ASSERT_FALSE(child.ok());
  EXPECT_EQ(child.error().code, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(child.error().operation, std::string("spawn ") + NAME);
}

TEST_F(Win32ProgramSearch, ABareNameRunsTheFileFoundWithTheNameAsGiven) {
  const test::ScopedEnv path(L"PATH", path_variable());
  const fs::path file = temp.path() / "report";
  // The child's working directory holds a copy too, and that one must not be chosen.
  auto child = spawn_process({NAME, {"report", path_text(file)}, temp.path() / "cwd"});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  ASSERT_EQ(child->wait().value(), 0);
  const test::Report report = test::read_report(file);
  // The first value is the file the system loaded, parsed[0] the first word of the command line.
  // Together they show that the found path is used for the start while the child still sees the
  // name as given.
  EXPECT_EQ(report.exe, path_text(temp.path() / "second dir" / "orvane-search-probe.exe"));
  ASSERT_FALSE(report.parsed.empty());
  EXPECT_EQ(report.parsed[0], NAME);
}

}  // namespace
}  // namespace orvane::platform::win32
