// The environment, our own location and the existence test on Windows.
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// Checks what the platform layer reports about the process and its files: variables, the program's
// own path, the working directory, existence, and the two text forms of a path. Values that are
// not valid UTF-16 run through several tests, since Windows allows them: reading must keep them,
// and the text forms must turn them into bytes in their own ways. Variables are set under this
// wide name and read back through a narrow literal, which must spell the same name.
constexpr const wchar_t* PROBE_VARIABLE = L"ORVANE_ENVIRONMENT_PROBE";

struct EnvironmentCase {
  const char* name;
  std::optional<std::wstring> value;  // nothing: unset
  // Not looked at for the unset case, which has no path to judge.
  bool valid_unicode;
};

// A high surrogate (D800 to DBFF) is valid only right before a low one (DC00 to DFFF): D83D DE00
// is U+1F600, while the same two units reversed are two lone ones. Empty is a value of its own, an
// empty path and not nothing. A line break is valid Unicode; making it printable is left to
// logging.
const EnvironmentCase ENVIRONMENT_CASES[] = {
    {"unset", std::nullopt, true},
    {"drive path", L"C:\\Program Files\\Orvane", true},
    {"non-ascii", L"D:\\\u661F\u79BE data", true},
    {"surrogate pair", L"C:\\\xD83D\xDE00", true},
    {"empty", L"", true},
    {"line break", L"C:\\fake\n[shell] x", true},
    {"lone high surrogate", L"C:\\\xD800x", false},
    {"lone low surrogate", L"C:\\\xDC00", false},
    {"reversed pair", L"\xDE00\xD83D", false},
    {"high surrogate at the end", L"C:\\x\xD83D", false},
};

TEST(Win32Environment, EnvironmentPathGivesValuesAsStoredAndTellsTheValidUtf16Ones) {
  for (const auto& test : ENVIRONMENT_CASES) {
    SCOPED_TRACE(test.name);
    const test::ScopedEnv variable(PROBE_VARIABLE, test.value);
    const auto value = environment_path("ORVANE_ENVIRONMENT_PROBE");
    EXPECT_EQ(value, test.value ? std::optional(fs::path(*test.value)) : std::nullopt);
    if (value) {
      EXPECT_EQ(is_valid_unicode(*value), test.valid_unicode);
    }
  }
}

TEST(Win32Environment, LongValuesAreReadWhole) {
  // 5003 characters, far beyond MAX_PATH (260), so a read into a buffer of that size would fail or
  // cut the value.
  const std::wstring value = L"C:\\" + std::wstring(5000, L'\u661F');
  const test::ScopedEnv variable(PROBE_VARIABLE, value);
  EXPECT_EQ(environment_path("ORVANE_ENVIRONMENT_PROBE"), fs::path(value));
}

TEST(Win32Environment, NamesThatCannotBeAVariableGiveNothing) {
  EXPECT_EQ(environment_path(nullptr), std::nullopt);
  EXPECT_EQ(environment_path(""), std::nullopt);
  // The byte FF never occurs in UTF-8, so this name has no wide form to look up.
  EXPECT_EQ(environment_path("\xFF"), std::nullopt);
}

TEST(Win32Environment, ExecutablePathNamesThisTestProgram) {
  const auto own = executable_path();
  ASSERT_TRUE(own.has_value());
  EXPECT_TRUE(own->is_absolute());
  // Must stay in step with the name the test program is built under.
  EXPECT_EQ(own->filename(), "orvane_win32_tests.exe");
  EXPECT_TRUE(fs::exists(*own));
}

TEST(Win32Environment, CurrentDirectoryIsTheOneSetEvenWithNonAsciiLetters) {
  const test::TempDir temp;
  const fs::path inside = temp.path() / test::utf8_path("目录 with space");
  fs::create_directory(inside);
  const fs::path previous = fs::current_path();
  fs::current_path(inside);
  const auto seen = current_directory();
  // The working directory belongs to the whole process, and Windows does not let a directory be
  // removed while it is one. It is put back before the checks and before the temporary tree goes
  // away.
  fs::current_path(previous);
  EXPECT_EQ(seen, inside);
  EXPECT_EQ(current_directory(), previous);
}

TEST(Win32Environment, PathExistsForFilesAndDirectoriesOnly) {
  const test::TempDir temp;
  const fs::path file = temp.write(test::utf8_path("file 星.txt"), "content");
  // The last case hides a NUL after the name of a file that does exist: a call that takes the text
  // up to the first NUL would see just that file and answer true.
  const struct {
    fs::path path;
    bool exists;
  } cases[] = {
      {file, true},
      {temp.path(), true},
      {temp.path() / "missing", false},
      {file / "below a file", false},
      {fs::path(), false},
      {fs::path(file.native() + std::wstring(1, L'\0') + L"x"), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(path_text(test.path));
    EXPECT_EQ(path_exists(test.path), test.exists);
  }
}

// Whether the directory lists `path` itself, a link not followed.
bool has_directory_entry(const fs::path& path) {
  WIN32_FIND_DATAW entry;
  // Success alone answers the question; the entry's data is not used. The name is taken as a
  // search pattern, so it must hold no * or ?.
  const HANDLE search = ::FindFirstFileW(path.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return true;
}

TEST(Win32Environment, PathExistsFollowsLinks) {
  const test::TempDir temp;
  const fs::path file = temp.write("target.txt", "content");
  const fs::path link = temp.path() / "link to file";
  const fs::path dangling = temp.path() / "dangling link";
  constexpr DWORD UNPRIVILEGED = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  ::CreateSymbolicLinkW(link.c_str(), file.c_str(), UNPRIVILEGED);
  ::CreateSymbolicLinkW(dangling.c_str(), (temp.path() / "missing").c_str(), UNPRIVILEGED);
  // Without developer mode or the right privilege there are no links; and
  // Wine reports success without making one.
  if (!has_directory_entry(link) || !has_directory_entry(dangling))
    GTEST_SKIP() << "this system made no symbolic links";
  EXPECT_TRUE(path_exists(link));
  // The link itself has a directory entry, as checked above, so a test that did not follow it
  // would answer true.
  EXPECT_FALSE(path_exists(dangling));
}

TEST(Win32Environment, PathTextIsUtf8) {
  EXPECT_EQ(path_text(fs::path(L"C:\\\u661F\u79BE\\node.exe")), "C:\\星禾\\node.exe");
  // The replacement loses which surrogate it was; path_log_text below keeps it.
  EXPECT_EQ(path_text(fs::path(L"C:\\\xD800")), "C:\\\xEF\xBF\xBD");  // a lone surrogate shows as U+FFFD
}

TEST(Win32Environment, PathLogTextKeepsLoneSurrogatesAsTheirThreeBytes) {
  // A proper pair becomes one four-byte character, F0 9F 98 80. Reversed, the units are encoded
  // one by one: DC00 gives ED B0 80 and D83D gives ED A0 BD, so the log can still tell them apart.
  const std::pair<std::wstring, std::string> cases[] = {
      {L"C:\\\u661F\u79BE\\node.exe", "C:\\星禾\\node.exe"},
      {L"C:\\\xD83D\xDE00", "C:\\\xF0\x9F\x98\x80"},
      {L"C:\\x\xD800", "C:\\x\xED\xA0\x80"},
      {L"\xDC00\xD83D", "\xED\xB0\x80\xED\xA0\xBD"},
      {L"a\nb", "a\nb"},  // control characters are the line's to escape
  };
  for (const auto& [wide, expected] : cases) EXPECT_EQ(path_log_text(fs::path(wide)), expected);
}

}  // namespace
}  // namespace orvane::platform
