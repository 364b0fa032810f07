// Child processes on Windows: what the child sees, exit codes, release, failures.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#include "support/child_report.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/win32/helper_program.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using test::utf8_path;

// Runs the helper program, whose first argument picks its mode, such as "silent", "exit" or
// "report".
Result<ChildProcess> start(std::vector<std::string> arguments, fs::path working_directory = {}) {
  return spawn_process({test::helper_path(), std::move(arguments), std::move(working_directory)});
}

// Ends a child that still runs however the test ends: it would outlive the test run.
struct KillAtEnd {
  // Borrowed, so the guard has to be declared after the child it watches and is then destroyed
  // before it.
  ChildProcess& child;
  ~KillAtEnd() {
    const win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, child.pid()));
    if (!child.try_exit_code() && process.valid()) ::TerminateProcess(process.get(), 1);
  }
};

// A wait of zero milliseconds only polls: a process object is signalled once the process has
// ended, and the wait times out before that. The handle needs the SYNCHRONIZE right; without it
// the wait fails, which would read as not running.
bool is_running(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

TEST(Win32Process, ChildGetsExactlyItsDirectoryArgumentsAndEnvironment) {
  const test::TempDir temp;
  const fs::path work = temp.path() / utf8_path("work dir 工作");
  fs::create_directory(work);
  const std::string value = "value with spaces, \"quotes\", a trailing backslash\\ and 星禾";
  const test::ScopedEnv variable("ORVANE_TEST_VALUE", value);
  // These arguments strain the quoting rules of the Windows command line. The one ending in
  // "space\" needs quotes for its spaces, so its last backslash must be doubled or it would escape
  // the closing quote. In a\\"b two backslashes stand before a quote, which takes five on the
  // command line: four for the pair and one for the quote. The empty argument would vanish unless
  // written as a pair of quotes.
  const std::vector<std::string> awkward{"two words", "tab\there", "",       R"(say "hi")",   R"(C:\dir with space\)",
                                         R"(a\\"b)",  R"(trail\)", "星禾 ü", "%PATH% ^ & | <"};
  const fs::path file = temp.path() / "report";
  std::vector<std::string> arguments{"report", path_text(file)};
  arguments.insert(arguments.end(), awkward.begin(), awkward.end());

  auto child = start(arguments, work);
  ASSERT_TRUE(child.ok()) << child.error().describe();
  ASSERT_EQ(child->wait().value(), 0);

  const test::Report report = test::read_report(file);
  // The full path comes first because the program was given as one. The C runtime and
  // CommandLineToArgvW split the command line separately, so both results are compared.
  std::vector<std::string> expected{path_text(test::helper_path())};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(report.argv, expected);
  EXPECT_EQ(report.parsed, expected);
  EXPECT_EQ(report.cwd, path_text(work));
  EXPECT_EQ(report.env, value);
}

// An exit code as the helper takes it, in unsigned decimal, and the same 32 bits read as signed.
// From 2147483648 up, the signed value is the unsigned one less 4294967296: 3221225477 gives
// -1073741819.
struct ExitCase {
  const char* exit_argument;
  int code;
};

// The codes that every platform gives alike are the contract's
// (contract/process_test.cpp); these are Windows' own.
const ExitCase EXIT_CASES[] = {
    {"259", 259},  // STILL_ACTIVE: only the wait tells it from a running process
    {"2147483647", INT_MAX},
    {"2147483648", INT_MIN},
    {"3221225477", -1073741819},  // 0xC0000005, an access violation
    {"4294967295", -1},
};

// Two children per code, since either call may come first: one is polled to its end and then
// waited for, the other is waited for at once. The repeated calls show that the code stays
// readable after it has been read.
TEST(Win32Process, ExitCodesReadAsSigned32BitByTryExitCodeAndByWait) {
  for (const auto& test : EXIT_CASES) {
    SCOPED_TRACE(test.exit_argument);
    auto polled = start({"exit", test.exit_argument});
    ASSERT_TRUE(polled.ok()) << polled.error().describe();
    EXPECT_TRUE(test::wait_until([&] { return polled->try_exit_code().has_value(); }));
    EXPECT_EQ(polled->try_exit_code(), test.code);
    EXPECT_EQ(polled->wait().value(), test.code);

    auto waited = start({"exit", test.exit_argument});
    ASSERT_TRUE(waited.ok()) << waited.error().describe();
    EXPECT_EQ(waited->wait().value(), test.code);
    EXPECT_EQ(waited->wait().value(), test.code);
    EXPECT_EQ(waited->try_exit_code(), test.code);
  }
}

TEST(Win32Process, RunningChildHasNoExitCodeUntilItEnds) {
  auto child = start({"silent"});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  const KillAtEnd cleanup{*child};
  EXPECT_EQ(child->try_exit_code(), std::nullopt);
  const win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, child->pid()));
  ASSERT_TRUE(process.valid());
  ::TerminateProcess(process.get(), 7);
  // TerminateProcess can return before the process is gone, so the code is polled for. The 7 is
  // the code given to that call, which ties the result to this ending.
  EXPECT_TRUE(test::wait_until([&] { return child->try_exit_code() == 7; }));
  EXPECT_EQ(child->wait().value(), 7);
}

// True once no handle to the ended process `pid` is left anywhere: the
// system then forgets the process, and its id opens nothing.
bool forgotten(std::uint32_t pid) {
  // The probe's own handle closes on return, so asking again and again does not itself keep the
  // process known.
  const win32::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
  return !process.valid();
}

// Ends the process through `watch`, then lets go of `watch` too.
void end_and_let_go(win32::UniqueHandle& watch) {
  ::TerminateProcess(watch.get(), 1);
  // Termination is asynchronous, so the handle is kept until the process has really ended, for at
  // most 10 seconds.
  EXPECT_EQ(::WaitForSingleObject(watch.get(), 10000), WAIT_OBJECT_0);
  watch.reset();
}

TEST(Win32Process, ReleasedChildKeepsRunningAndItsHandlesAreClosed) {
  std::uint32_t pid = 0;
  win32::UniqueHandle watch;
  {
    auto child = start({"silent"});
    ASSERT_TRUE(child.ok()) << child.error().describe();
    pid = child->pid();
    // Opened while `child` still holds the process, so the id is sure to mean this child.
    watch.reset(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
    ASSERT_TRUE(watch.valid());
  }
  EXPECT_TRUE(is_running(watch.get()));
  end_and_let_go(watch);
  // A handle that the release failed to close would keep the ended process known.
  EXPECT_TRUE(test::wait_until([&] { return forgotten(pid); }));
}

TEST(Win32Process, MoveAssignmentReleasesTheChildItHeldWithoutEndingIt) {
  auto held = start({"silent"});
  auto other = start({"silent"});
  ASSERT_TRUE(held.ok() && other.ok());
  const std::uint32_t released_pid = held->pid();
  win32::UniqueHandle released(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, released_pid));
  const std::uint32_t kept_pid = other->pid();
  *held = std::move(*other);
  // Guards the child that moved in; the released one is ended through its own handle below.
  const KillAtEnd cleanup{*held};
  EXPECT_EQ(held->pid(), kept_pid);
  EXPECT_EQ(held->try_exit_code(), std::nullopt);
  EXPECT_TRUE(is_running(released.get()));
  end_and_let_go(released);
  EXPECT_TRUE(test::wait_until([&] { return forgotten(released_pid); }));
}

// A pipe whose read end only a child could still hold once we close ours.
struct InheritablePipe {
  win32::UniqueHandle read_end;
  win32::UniqueHandle write_end;
  InheritablePipe() {
    // TRUE makes both ends inheritable. A spawn that let the child inherit every such handle would
    // pass them on, and the test has to be able to notice that.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ::CreatePipe(&read, &write, &inheritable, 0);
    read_end.reset(read);
    write_end.reset(write);
  }
};

TEST(Win32Process, ChildInheritsNoHandleOfOursButTheStandardOnes) {
  InheritablePipe pipe;
  ASSERT_TRUE(pipe.read_end.valid());
  auto child = start({"silent"});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  const KillAtEnd cleanup{*child};
  pipe.read_end.reset();
  // With no reader left anywhere, a write fails; a child holding the read end would take it.
  DWORD written = 0;
  EXPECT_FALSE(::WriteFile(pipe.write_end.get(), "x", 1, &written, nullptr));
}

// Sets our standard output to `file` for one test.
class RedirectedStandardOutput {
 public:
  // The file handle is created as not inheritable, so a child can write to it only if the spawn
  // passes it on.
  explicit RedirectedStandardOutput(const fs::path& file)
      : previous_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        file_(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr)) {
    ::SetStdHandle(STD_OUTPUT_HANDLE, file_.get());
  }
  // The old handle is put back before file_ closes, since members are destroyed after this body;
  // standard output is not left naming a closed handle.
  ~RedirectedStandardOutput() { ::SetStdHandle(STD_OUTPUT_HANDLE, previous_); }
  RedirectedStandardOutput(const RedirectedStandardOutput&) = delete;
  RedirectedStandardOutput& operator=(const RedirectedStandardOutput&) = delete;

 private:
  HANDLE previous_;
  win32::UniqueHandle file_;
};

TEST(Win32Process, ChildWritesToOurStandardOutput) {
  const test::TempDir temp;
  const fs::path file = temp.path() / "stdout";
  {
    // Lives in its own block, so that the file is closed and our standard output restored before
    // the text is read back.
    const RedirectedStandardOutput redirected(file);
    auto child = start({"print", "to our standard output 星"});
    ASSERT_TRUE(child.ok()) << child.error().describe();
    EXPECT_EQ(child->wait().value(), 3);
  }
  EXPECT_EQ(test::read_file(file), "to our standard output 星");
}

struct SpawnFailure {
  const char* name;
  LaunchSpec launch;
  std::optional<DWORD> code;  // nothing: whatever the system says, as long as it fails
};

// Files for the failing launches are made under `temp`, which has to outlive their use. The NUL
// case passes the length 4, so that the text after the NUL stays in the string. The long argument
// alone has 32767 characters, so the program and "print" push the command line over the limit.
std::vector<SpawnFailure> spawn_failures(const test::TempDir& temp) {
  const fs::path helper = test::helper_path();
  const fs::path garbage = temp.write("garbage program.exe", "\x01\x02 not a program");
  return {
      {"missing file", {temp.path() / "missing program.exe", {}, {}}, ERROR_FILE_NOT_FOUND},
      {"directory", {temp.path(), {}, {}}, std::nullopt},
      {"file in no known format", {garbage, {}, {}}, std::nullopt},
      {"bare name found nowhere", {"orvane-no-such-program", {}, {}}, ERROR_FILE_NOT_FOUND},
      {"empty program", {"", {}, {}}, ERROR_FILE_NOT_FOUND},
      {"missing working directory", {helper, {"exit", "0"}, temp.path() / "no such dir"}, std::nullopt},
      {"argument with a NUL", {helper, {"exit", std::string("0\0 1", 4)}, {}}, ERROR_INVALID_PARAMETER},
      {"argument that is not UTF-8", {helper, {"exit", "\xFF"}, {}}, ERROR_NO_UNICODE_TRANSLATION},
      {"command line over 32767 characters",
       {helper, {"print", std::string(32767, 'x')}, {}},
       ERROR_FILENAME_EXCED_RANGE},
  };
}

TEST(Win32Process, SpawnFailuresGiveOneLineErrorsWithTheSystemsCodeAndText) {
  const test::TempDir temp;
  for (const auto& failure : spawn_failures(temp)) {
    SCOPED_TRACE(failure.name);
    const auto child = spawn_process(failure.launch);
    ASSERT_FALSE(child.ok());
    const SystemError& error = child.error();
    if (failure.code) {
      EXPECT_EQ(error.code, static_cast<int>(*failure.code));
    }
    EXPECT_NE(error.code, 0);
    EXPECT_EQ(error.operation, "spawn " + path_text(failure.launch.program));
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(error.describe().find_first_of("\r\n"), std::string::npos) << error.describe();
  }
}

TEST(Win32Process, MissingProgramAndDirectoryReadAsTheSystemSaysThem) {
  const test::TempDir temp;
  for (const fs::path& program : {temp.path() / "missing.exe", temp.path()}) {
    SCOPED_TRACE(path_text(program));
    const auto child = spawn_process({program, {}, {}});
    ASSERT_FALSE(child.ok());
    const auto& error = child.error();
    // The expected text is looked up from the code itself, so the test does not depend on the
    // system's display language. For code 2 the whole line is "spawn", the path, the system's
    // message and "(os error 2)".
    const SystemError system = win32::system_error("", static_cast<DWORD>(error.code));
    EXPECT_NE(system.message, "unknown error");
    EXPECT_EQ(error.describe(),
              "spawn " + path_text(program) + ": " + system.message + " (os error " + std::to_string(error.code) + ")");
  }
}

}  // namespace
}  // namespace orvane::platform
