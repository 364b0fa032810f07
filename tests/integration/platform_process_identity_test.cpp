// Which program a process runs, with which arguments, and in which directory.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/process_identity.h"
#include "support/posix/process_state.h"
#include "support/posix/unnamable_directory.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// Starts the test child in different ways and compares what process_identity tells about it with
// what it was launched with. Where timing matters, a test first waits for a sign from the child:
// its pid file, its command line or its zombie state. Children that would keep running are handed
// to a KillPidsAtEnd, so a failed assertion does not leave them behind.
const fs::path TEST_CHILD = ORVANE_TEST_CHILD;

TEST(PlatformProcessIdentity, NamesTheProgramAndDirectoryOfAChildAndOfAProcessItLeftBehind) {
  const test::TempDir temp;
  // The space and the non-ASCII letters must come back unchanged in the reported directory.
  const fs::path work = temp.path() / "work dir 工作";
  fs::create_directory(work);
  const fs::path file = temp.path() / "pids";
  auto child = spawn_process({TEST_CHILD, {"orphan", file.string()}, work});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  test::KillPidsAtEnd cleanup;
  cleanup.add(child->pid());
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(file); }));
  std::uint32_t pid = 0;
  std::uint32_t orphan = 0;
  std::istringstream(test::read_file(file)) >> pid >> orphan;
  cleanup.add(orphan);

  // Both must give the same answer: the orphan shares the child's program, arguments and
  // directory. The program's own name is not among the arguments.
  for (const std::uint32_t process : {pid, orphan}) {
    SCOPED_TRACE(process);
    const auto identity = process_identity(process);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->executable, fs::canonical(TEST_CHILD));
    EXPECT_EQ(identity->arguments, (std::vector<std::string>{"orphan", file.string()}));
    EXPECT_EQ(identity->working_directory, fs::canonical(work));
  }
}

// The identity of a sleeping test child started with `arguments` in `directory`, killed at the end.
std::optional<ProcessIdentity> sleeper_identity(const std::vector<std::string>& arguments, const fs::path& directory,
                                                test::KillPidsAtEnd& cleanup) {
  auto child = spawn_process({TEST_CHILD, arguments, directory});
  if (!child) {
    ADD_FAILURE() << child.error().describe();
    return std::nullopt;
  }
  cleanup.add(child->pid());
  // ASSERT macros need a function that returns void, so a time-out here is recorded and the
  // identity is still read.
  EXPECT_TRUE(test::wait_for_command_line(child->pid()));
  return process_identity(child->pid());
}

TEST(PlatformProcessIdentity, GivesTheArgumentsAsTheProgramGotThem) {
  // The empty argument must stay an element of its own and the lone space must not be trimmed, so
  // six go in and six come out.
  const std::vector<std::string> arguments{"sleep", "", "two words", "星禾", "--flag=a\tb", " "};
  test::KillPidsAtEnd cleanup;
  const auto identity = sleeper_identity(arguments, {}, cleanup);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->arguments, arguments);
}

// The program and its arguments are still told: only the directory is unknown.
TEST(PlatformProcessIdentity, AWorkingDirectoryLongerThanTheSystemNamesIsNotTold) {
  const test::TempDir temp;
  test::KillPidsAtEnd cleanup;
  const auto identity = sleeper_identity({"sleep"}, test::unnamable_directory(temp.path()), cleanup);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->executable, fs::canonical(TEST_CHILD));
  EXPECT_EQ(identity->arguments, std::vector<std::string>{"sleep"});
  EXPECT_EQ(identity->working_directory, std::nullopt);
}

TEST(PlatformProcessIdentity, AProgramFileRemovedSinceTheStartIsMarkedSo) {
  const test::TempDir temp;
  const fs::path copy = temp.path() / "orvane-engine-copy";
  // A private copy, since the test deletes it and the other tests still need the original.
  fs::copy_file(TEST_CHILD, copy);
  auto child = spawn_process({copy, {"sleep"}, {}});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  test::KillPidsAtEnd cleanup;
  cleanup.add(child->pid());
  fs::remove(copy);

  const auto identity = process_identity(child->pid());
  ASSERT_TRUE(identity.has_value());
  // Linux adds " (deleted)" to the name of a removed program. Only the folder is made canonical,
  // because fs::canonical fails on a path that no longer exists.
  EXPECT_EQ(identity->executable, fs::canonical(temp.path()).string() + "/orvane-engine-copy (deleted)");
}

TEST(PlatformProcessIdentity, AZombieRunsNoProgram) {
  auto child = spawn_process({TEST_CHILD, {"exit", "0"}, {}});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  const std::uint32_t pid = child->pid();
  // An ended child stays a zombie until its parent reaps it, so the wait comes last; done earlier,
  // it would free the pid and leave no zombie to ask about.
  ASSERT_TRUE(test::wait_until([&] { return test::process_state(pid) == 'Z'; }));
  EXPECT_EQ(process_identity(pid), std::nullopt);
  ASSERT_EQ(child->wait().value(), 0);
}

}  // namespace
}  // namespace orvane::platform
