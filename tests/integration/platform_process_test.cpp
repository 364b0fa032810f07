/*
 * Launches a real helper program, whose first argument picks its behaviour, and checks launching,
 * waiting, output capture and tree killing from the outside. The evidence is what the child wrote
 * about itself, what /proc says of its pid, or its exit code, which is 128 plus the signal number
 * when a signal ended it. PATH, the working directory and signal settings pass from this process
 * to its children, so tests change them through scoped objects that must be alive at the launch.
 * Tests about zombies depend on order: a child has to be seen in /proc before anything reaps it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/child_report.h"
#include "support/posix/process_state.h"
#include "support/scoped_env.h"
#include "support/scoped_working_directory.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using test::ScopedWorkingDirectory;
using namespace std::chrono_literals;
using test::process_state;
using test::read_report;
using test::Report;

const fs::path TEST_CHILD = ORVANE_TEST_CHILD;

Result<ChildProcess> start(std::vector<std::string> arguments, fs::path working_directory = {}) {
  return spawn_process({TEST_CHILD, std::move(arguments), std::move(working_directory)});
}

// Kills a still running child however the test ends: it sleeps in a session of
// its own and would outlive the test run. A reaped child is left alone, as its
// pid may already belong to another process.
struct KillAtEnd {
  // A reference, so the guard must be declared after the child it watches: locals are destroyed in
  // reverse order, and the guard still needs the child then.
  ChildProcess& child;
  ~KillAtEnd() {
    if (!child.try_exit_code()) ::kill(static_cast<pid_t>(child.pid()), SIGKILL);
  }
};

// A zombie keeps its /proc entry until it is reaped, so false means ended and reaped, not merely
// ended.
bool has_proc_entry(std::uint32_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

// Starts the test child in "report" mode with `extra` arguments and gives its report.
Report report_of(const fs::path& program, const fs::path& file, const std::vector<std::string>& extra = {},
                 const fs::path& working_directory = {}) {
  std::vector<std::string> arguments{"report", file.string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  auto child = spawn_process({program, arguments, working_directory});
  if (!child) {
    ADD_FAILURE() << child.error().describe();
  } else {
    // Waiting for the exit before reading makes sure the report is complete.
    EXPECT_EQ(child->wait().value(), 0);
  }
  return read_report(file);
}

// A descriptor opened without O_CLOEXEC, as careless library code would.
class InheritableDescriptor {
 public:
  // Without O_CLOEXEC the descriptor survives exec, so it reaches the child unless the launch
  // itself closes it.
  InheritableDescriptor() : fd_(::open("/dev/null", O_RDONLY)) {}
  ~InheritableDescriptor() { ::close(fd_); }
  InheritableDescriptor(const InheritableDescriptor&) = delete;
  InheritableDescriptor& operator=(const InheritableDescriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(PlatformProcess, ChildGetsExactlyItsDirectoryArgumentsEnvironmentAndStandardStreams) {
  const test::TempDir temp;
  const fs::path work = temp.path() / "work dir 工作";
  fs::create_directory(work);
  const std::string value = "value with spaces, \"quotes\" and 星禾";
  const test::ScopedEnv variable("ORVANE_TEST_VALUE", value);
  const InheritableDescriptor extra;
  // open() gives the lowest free number. Were one of 0 to 2 closed here, this descriptor would
  // take its place and the list of the child's descriptors below would prove nothing.
  ASSERT_GE(extra.fd(), 3);
  // Each of these would be changed, split or dropped by a shell or by careless quoting: "two
  // words" would become two arguments, "" would vanish and $HOME would expand.
  const std::vector<std::string> arguments{"two words",   "say \"hi\"",  "", "it's", "星禾 ünïcode", "back\\slash",
                                           "line\nbreak", "$HOME *.txt", "-"};

  const Report report = report_of(TEST_CHILD, temp.path() / "report", arguments, work);

  std::vector<std::string> expected_argv{TEST_CHILD.string(), "report", (temp.path() / "report").string()};
  expected_argv.insert(expected_argv.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(report.argv, expected_argv);
  EXPECT_EQ(report.cwd, fs::canonical(work).string());
  EXPECT_EQ(report.env, value);
  // The extra descriptor, 3 or higher, must be missing from this list.
  EXPECT_EQ(report.fds, "0 1 2");
}

TEST(PlatformProcess, ChildRunsInASessionOfItsOwn) {
  auto child = start({"sleep"});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  const KillAtEnd cleanup{*child};
  const auto pid = static_cast<pid_t>(child->pid());
  // A session's id is the pid of its leader, so equality means that the child leads its session.
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_NE(::getsid(pid), ::getsid(0));
}

TEST(PlatformProcess, RunningChildHasNoExitCodeYet) {
  auto child = start({"sleep"});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  const KillAtEnd cleanup{*child};
  EXPECT_EQ(child->try_exit_code(), std::nullopt);
  ::kill(static_cast<pid_t>(child->pid()), SIGTERM);
  // A signal takes effect some time after kill() returns, so the code is polled. SIGTERM is 15,
  // which gives 143.
  EXPECT_TRUE(test::wait_until([&] { return child->try_exit_code() == 128 + SIGTERM; }));
}

TEST(PlatformProcess, ChildEndedBySignalReports128PlusTheSignal) {
  // The codes are written out instead of computed, so the rule itself is tested: 128 + 9 = 137,
  // 128 + 15 = 143, 128 + 2 = 130.
  const struct {
    int signal;
    int code;
  } cases[] = {{SIGKILL, 137}, {SIGTERM, 143}, {SIGINT, 130}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.signal);
    auto child = start({"signal", std::to_string(test.signal)});
    ASSERT_TRUE(child.ok()) << child.error().describe();
    EXPECT_EQ(child->wait().value(), test.code);
  }
}

// Blocks SIGTERM on this thread and ignores SIGINT in this process, as GUI
// library threads and some libraries do, and restores both afterwards.
class HostileSignalSetup {
 public:
  // A blocked signal and an ignored one both stay so across exec, while a handler function is
  // reset to the default. These are therefore the two settings that a launch has to undo for its
  // child.
  HostileSignalSetup() {
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, &previous_mask_);
    previous_interrupt_ = std::signal(SIGINT, SIG_IGN);
  }
  ~HostileSignalSetup() {
    std::signal(SIGINT, previous_interrupt_);
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  }

 private:
  // Holds the complete earlier mask, so a SIGTERM that was already blocked before stays blocked
  // afterwards.
  sigset_t previous_mask_;
  void (*previous_interrupt_)(int);
};

TEST(PlatformProcess, ChildStartsWithDefaultSignalHandlingWhateverWeBlockOrIgnore) {
  const HostileSignalSetup hostile;
  // SIGTERM tests the blocked mask and SIGINT the ignored disposition. If either reached the
  // child, it would sleep on through its signal and the wait below would fail.
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    auto child = start({"sleep"});
    ASSERT_TRUE(child.ok()) << child.error().describe();
    const KillAtEnd cleanup{*child};
    ::kill(static_cast<pid_t>(child->pid()), signal);
    EXPECT_TRUE(test::wait_until([&] { return child->try_exit_code() == 128 + signal; }));
  }
}

struct SpawnFailure {
  const char* name;
  LaunchSpec launch;
  int code;
};

std::vector<SpawnFailure> spawn_failures(const test::TempDir& temp) {
  const fs::path not_executable = temp.write("plain file", "data");
  const fs::path garbage = temp.write("garbage program", "\x01\x02 not a program");
  // With the execute bit set, the system gets as far as the contents and fails with ENOEXEC.
  // Without it, this case would stop at EACCES like the plain file.
  fs::permissions(garbage, fs::perms::owner_all);
  // The NUL argument needs its explicit length of 4, or the string would end at the NUL and be a
  // valid "0". Program arguments are NUL-terminated, so such a value cannot be passed whole and
  // has to be refused with EINVAL.
  return {
      {"missing file", {temp.path() / "missing program", {}, {}}, ENOENT},
      {"directory", {temp.path(), {}, {}}, EACCES},
      {"file without execute permission", {not_executable, {}, {}}, EACCES},
      {"executable file in no known format", {garbage, {}, {}}, ENOEXEC},
      {"bare name found nowhere", {"orvane-no-such-program", {}, {}}, ENOENT},
      {"empty program", {"", {}, {}}, ENOENT},
      {"missing working directory", {TEST_CHILD, {"exit", "0"}, temp.path() / "no such dir"}, ENOENT},
      {"argument with a NUL", {TEST_CHILD, {"exit", std::string("0\0 1", 4)}, {}}, EINVAL},
  };
}

TEST(PlatformProcess, SpawnFailuresGiveOneLineErrorsWithTheOsCode) {
  const test::TempDir temp;
  for (const auto& failure : spawn_failures(temp)) {
    SCOPED_TRACE(failure.name);
    const auto child = spawn_process(failure.launch);
    ASSERT_FALSE(child.ok());
    const SystemError& error = child.error();
    EXPECT_EQ(error.code, failure.code);
    // The program appears as it was given, not as a resolved path. For the empty program the
    // expected start is just "spawn " with its trailing space.
    EXPECT_TRUE(error.operation.starts_with("spawn " + failure.launch.program.string())) << error.operation;
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(error.describe().find('\n'), std::string::npos) << error.describe();
  }
}

TEST(PlatformProcess, ProgramNotFoundReadsWell) {
  const auto child = spawn_process({"orvane-no-such-program", {}, {}});
  ASSERT_FALSE(child.ok());
  EXPECT_EQ(child.error().describe(),
            "spawn orvane-no-such-program: not found in the program's directory or on PATH (os error 2)");
}

// Copies of the test child under one name in several places: the current
// directory, a relative PATH entry, and absolute PATH entries where the first
// holds only a directory and a non-executable file of that name.
class PlatformProgramSearch : public ::testing::Test {
 protected:
  static constexpr const char* NAME = "orvane-search-probe";

  void SetUp() override {
    place_copy(temp.path() / "cwd" / NAME);
    place_copy(temp.path() / "cwd" / "relative bin" / NAME);
    fs::create_directories(temp.path() / "first" / NAME);
    temp.write(fs::path("not executable") / NAME, "data");
    place_copy(temp.path() / "second" / NAME);
    // A rival under the helper's own file name. OwnDirectoryComesBeforePath puts this directory on
    // PATH, so a search that began there would find this copy first.
    place_copy(temp.path() / "second" / TEST_CHILD.filename());
  }

  // copy_file keeps the permissions, so the copy can be executed. It fails if the target already
  // exists, so each place can be filled only once.
  static void place_copy(const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(TEST_CHILD, target);
  }

  // The order matters: both unusable entries come before "second", so a search that stops at the
  // first matching name never reaches the real program.
  std::string absolute_entries() const {
    return (temp.path() / "first").string() + ":" + (temp.path() / "not executable").string() + ":" +
           (temp.path() / "second").string();
  }

  const test::TempDir temp;
};

TEST_F(PlatformProgramSearch, BareNameIsFoundOnTheFirstAbsolutePathEntryThatHasAnExecutableFile) {
  const ScopedWorkingDirectory inside(temp.path() / "cwd");
  // The empty entry between the two colons conventionally means the current directory. That
  // directory and "relative bin" both hold a working copy, so searching either would show up as a
  // different path in the report.
  const test::ScopedEnv path("PATH", "relative bin::" + absolute_entries());
  const Report report = report_of(NAME, temp.path() / "report");
  EXPECT_EQ(report.exe, fs::canonical(temp.path() / "second" / NAME).string());
  ASSERT_FALSE(report.argv.empty());
  // The search decides which file runs, but the child still sees the bare name as its argv[0].
  EXPECT_EQ(report.argv[0], NAME);
}

TEST_F(PlatformProgramSearch, RelativePathEntriesAndTheCurrentDirectoryAreNeverSearched) {
  const ScopedWorkingDirectory inside(temp.path() / "cwd");
  // From inside "cwd" the first three entries, "relative bin", the empty one and ".", all lead to
  // an executable copy. ENOENT therefore shows that they were skipped, not that nothing was there.
  const test::ScopedEnv path("PATH", "relative bin::.:cwd");
  const auto child = spawn_process({NAME, {"exit", "0"}, {}});
  ASSERT_FALSE(child.ok());
  EXPECT_EQ(child.error().code, ENOENT);
}

TEST_F(PlatformProgramSearch, OwnDirectoryComesBeforePath) {
  // The test binary and the test child are built into the same directory.
  const test::ScopedEnv path("PATH", (temp.path() / "second").string());
  const Report report = report_of(TEST_CHILD.filename(), temp.path() / "report");
  // The copies are identical and behave alike, so only the path of the running file tells which
  // one was started.
  EXPECT_EQ(report.exe, fs::canonical(TEST_CHILD).string());
}

TEST_F(PlatformProgramSearch, RelativeProgramPathIsTakenFromOurDirectoryNotTheChilds) {
  const ScopedWorkingDirectory inside(temp.path());
  // Seen from the child's directory the same path would be cwd/second, which does not exist. The
  // launch succeeds only if the program is resolved against our directory.
  const Report report = report_of(fs::path("second") / NAME, temp.path() / "report", {}, temp.path() / "cwd");
  EXPECT_EQ(report.exe, fs::canonical(temp.path() / "second" / NAME).string());
}

TEST(PlatformProcess, ReleasingARunningChildLeavesItRunningWithoutAZombieLater) {
  std::uint32_t pid = 0;
  {
    auto child = start({"sleep"});
    ASSERT_TRUE(child.ok()) << child.error().describe();
    pid = child->pid();
  }
  // Signal 0 only checks that the pid exists, and a zombie passes that too, hence the state check
  // that follows.
  EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
  EXPECT_NE(process_state(pid), 'Z');
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  // Only a reaper can make a killed child of ours vanish from /proc.
  EXPECT_TRUE(test::wait_until([&] { return !has_proc_entry(pid); }));
}

TEST(PlatformProcess, ReleasingAnEndedChildLeavesNoZombie) {
  std::uint32_t pid = 0;
  {
    auto child = start({"exit", "0"});
    ASSERT_TRUE(child.ok()) << child.error().describe();
    pid = child->pid();
    // Looks at /proc and not at the exit code, so the child is still unreaped when the scope ends
    // and its release has to deal with a process that is already over.
    ASSERT_TRUE(test::wait_until([&] { return process_state(pid) == 'Z'; }));
  }
  EXPECT_TRUE(test::wait_until([&] { return !has_proc_entry(pid); }));
}

TEST(PlatformProcess, MoveAssignmentReleasesTheChildItHeld) {
  auto held = start({"sleep"});
  auto other = start({"sleep"});
  ASSERT_TRUE(held.ok() && other.ok());
  const std::uint32_t released_pid = held->pid();
  const std::uint32_t kept_pid = other->pid();
  *held = std::move(*other);
  // Guards whatever *held contains now, the second child. The released one is out of its reach and
  // is killed by hand below.
  const KillAtEnd cleanup{*held};
  EXPECT_EQ(held->pid(), kept_pid);
  EXPECT_NE(process_state(released_pid), 'Z');
  ::kill(static_cast<pid_t>(released_pid), SIGKILL);
  EXPECT_TRUE(test::wait_until([&] { return !has_proc_entry(released_pid); }));
  // Releasing the first child must not have touched the one that was moved in.
  EXPECT_EQ(held->try_exit_code(), std::nullopt);
}

TEST(PlatformProcess, RunAndCaptureGivesStandardOutputExactly) {
  std::string large;
  // Larger than the usual 64 KiB of a Linux pipe, so a parent that waited for the exit before
  // reading would hang with the child. A line is at most 17 bytes, so the text ends at 100,016
  // bytes or less, below the 128 KiB that Linux allows for one argument.
  for (int line = 0; large.size() < 100'000; ++line) large += "line " + std::to_string(line) + " 星禾\n";
  // Empty output is a success with an empty string, and a missing final newline must not be added.
  for (const std::string& text : {std::string(), std::string("one line\n"), std::string("no newline"), large}) {
    SCOPED_TRACE(text.size());
    // The child also writes to standard error and exits with 3; neither matters.
    const auto output = run_and_capture(TEST_CHILD, {"print", text});
    ASSERT_TRUE(output.ok()) << output.error().describe();
    EXPECT_EQ(output.value(), text);
  }
}

TEST(PlatformProcess, RunAndCaptureOfAMissingProgramIsAnError) {
  const test::TempDir temp;
  // The bare name goes through the search and the absolute path does not, yet both must end in the
  // same code.
  for (const fs::path& program : {fs::path("orvane-no-such-program"), temp.path() / "missing"}) {
    SCOPED_TRACE(program);
    const auto output = run_and_capture(program, {});
    ASSERT_FALSE(output.ok());
    EXPECT_EQ(output.error().code, ENOENT);
  }
}

// The test child in "tree" mode, started from `program`: it and its grandchild.
struct ProcessTree {
  std::uint32_t child = 0;
  std::uint32_t grandchild = 0;
};

// Numbers that cannot be read leave 0 in the result, which the comparison with the child's pid
// then catches.
ProcessTree read_tree(const fs::path& file) {
  ProcessTree tree;
  std::istringstream(test::read_file(file)) >> tree.child >> tree.grandchild;
  return tree;
}

TEST(PlatformProcess, KillProcessTreeEndsTheChildAndItsGrandchild) {
  const test::TempDir temp;
  // A name with ") (" proves the /proc/PID/stat parser counts from the last ')'.
  const fs::path odd_name = temp.path() / "tree) (odd nam";
  // The name has 14 bytes. Linux keeps 15 of a command name, so both parentheses appear in the
  // stat line uncut.
  fs::copy_file(TEST_CHILD, odd_name);
  for (const fs::path& program : {TEST_CHILD, odd_name}) {
    SCOPED_TRACE(program);
    // One file per program: with a shared name the second round would find the first round's file
    // at once and read pids that are already dead.
    const fs::path file = temp.path() / ("tree " + program.filename().string());
    auto child = spawn_process({program, {"tree", file.string()}, {}});
    ASSERT_TRUE(child.ok()) << child.error().describe();
    const KillAtEnd cleanup{*child};
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(file); }));
    const ProcessTree tree = read_tree(file);
    ASSERT_EQ(tree.child, child->pid());

    kill_process_tree(child->pid());

    // The grandchild is not ours to reap, so it may be a zombie or gone by now, and both count as
    // ended. The state is read once, so every line below judges the same moment.
    const auto grandchild_state = process_state(tree.grandchild);
    EXPECT_TRUE(!grandchild_state || grandchild_state == 'Z') << grandchild_state.value_or('-');
    // The guard above covers only the child, so a surviving grandchild is killed here.
    if (grandchild_state && grandchild_state != 'Z') ::kill(static_cast<pid_t>(tree.grandchild), SIGKILL);
    EXPECT_EQ(process_state(tree.child), 'Z');  // ours: a zombie until we reap it
    EXPECT_EQ(child->wait().value(), 128 + SIGKILL);
    EXPECT_FALSE(has_proc_entry(tree.child));
  }
}

TEST(PlatformProcess, KillProcessTreeOfAnEndedProcessReturnsPromptly) {
  auto child = start({"exit", "0"});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  ASSERT_EQ(child->wait().value(), 0);
  const auto started = std::chrono::steady_clock::now();
  // The child has been reaped, so its pid names no process of ours any more, and there is nothing
  // whose end would be worth waiting for.
  kill_process_tree(child->pid());
  // Well below the bound on waiting for processes to go.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(PlatformProcess, KillProcessTreeNeverStopsTheCallingProcess) {
  // In a forked copy: were the guard missing, only that copy would stop.
  const pid_t copy = ::fork();
  ASSERT_GE(copy, 0);
  // The copy must leave through _exit: returning would make it run the remaining tests a second
  // time.
  if (copy == 0) {
    kill_process_tree(static_cast<std::uint32_t>(::getpid()));
    ::_exit(0);
  }
  int status = 0;
  // WUNTRACED makes waitpid return for a stopped copy too. Without it, the very failure tested
  // here would hang the test.
  ASSERT_EQ(::waitpid(copy, &status, WUNTRACED), copy);
  // A stopped process does not end by itself, so it is killed and reaped before the failure is
  // reported.
  if (WIFSTOPPED(status)) {
    ::kill(copy, SIGKILL);
    ::waitpid(copy, &status, 0);
    FAIL() << "kill_process_tree stopped its own caller";
  }
  // Exit code 0 means that the call returned and the copy went on. Had it killed itself, WIFEXITED
  // would be false.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace orvane::platform
