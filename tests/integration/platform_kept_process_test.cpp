// A process started through its keeper: started as spawn_process starts one,
// and its end, with its exit code, told to us and to any later watch of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/keeper/end_record.h"
#include "platform/process.h"
#include "platform/watched_process.h"
#include "support/child_report.h"
#include "support/posix/process_state.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path TEST_CHILD = ORVANE_TEST_CHILD;

std::uint32_t parent_of(std::uint32_t pid) { return test::parent_of(pid).value_or(0); }

// The name of the record that an earlier process with `pid`'s id would have
// left: one that started a tick before it.
std::string earlier_record_name(std::uint32_t pid) {
  namespace record = platform::posix::end_record;
  record::ProcessStart start;
  EXPECT_TRUE(record::read_start(static_cast<pid_t>(pid), start));
  char name[record::NAME_SIZE];
  record::record_name(name, static_cast<pid_t>(pid), start.start_time - 1);
  return name;
}

// Each test has a runtime directory of its own, where the keepers leave their records.
class KeptProcess : public testing::Test {
 protected:
  fs::path records() const { return runtime.path() / "orvane"; }

  // Starts the test child kept, ready to exit with `code` once told (SIGUSR1).
  WatchedProcess start_told(int code) {
    const fs::path ready = work.path() / ("ready-" + std::to_string(started++));
    auto kept = spawn_kept_process({TEST_CHILD, {"exit-when-told", std::to_string(code), ready.string()}, {}});
    EXPECT_TRUE(kept.ok()) << kept.error().describe();
    EXPECT_TRUE(test::wait_until([&] { return fs::exists(ready); }));
    cleanup.add(kept->pid());
    cleanup.add(parent_of(kept->pid()));
    return std::move(*kept);
  }

  // Waits until `watch` tells an end, and gives it.
  static std::optional<ProcessEnd> end_of(WatchedProcess& watch) {
    std::optional<ProcessEnd> end;
    (void)test::wait_until([&] { return (end = watch.try_end()).has_value(); });
    return end;
  }

  test::TempDir runtime;
  test::ScopedEnv runtime_variable{"XDG_RUNTIME_DIR", runtime.path().string()};
  test::TempDir work;
  test::KillPidsAtEnd cleanup;
  int started = 0;
};

TEST_F(KeptProcess, StartsTheProcessAsSpawnProcessWould) {
  test::ScopedEnv value("ORVANE_TEST_VALUE", "kept");
  const fs::path file = work.path() / "report";
  const auto report_of = [&](auto spawn) {
    fs::remove(file);
    auto started = spawn(LaunchSpec{TEST_CHILD, {"report", file.string(), "two words", ""}, work.path()});
    EXPECT_TRUE(started.ok()) << started.error().describe();
    EXPECT_TRUE(test::wait_until([&] { return fs::exists(file); }));
    return test::read_file(file);
  };
  const std::string direct = report_of(spawn_process);
  const std::string kept = report_of(spawn_kept_process);
  EXPECT_EQ(kept, direct) << "the working directory, program, arguments, environment or descriptors differ";
  EXPECT_NE(kept.find(test::report_line("fds", "0 1 2")), std::string::npos) << kept;
}

TEST_F(KeptProcess, TheProcessLeadsASessionWithoutItsKeeperAndTheIdIsItsOwn) {
  auto kept = start_told(0);
  const auto pid = static_cast<pid_t>(kept.pid());
  const auto keeper = static_cast<pid_t>(parent_of(kept.pid()));
  EXPECT_EQ(test::read_file("/proc/" + std::to_string(keeper) + "/comm"), "orvane-keeper\n");
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_NE(::getsid(keeper), ::getsid(pid));
  EXPECT_NE(::getpgid(keeper), ::getpgid(pid));
  EXPECT_NE(::getsid(keeper), ::getsid(0)) << "the keeper would end with our terminal";
}

// However the process ends, the Shell that started it and a later one that
// found it running (the record) both learn its code.
struct EndCase {
  const char* name;
  int signal;  // sent to the process; SIGUSR1 makes it exit with `code`
  int code;
};

class KeptProcessEnds : public KeptProcess, public testing::WithParamInterface<EndCase> {};

TEST_P(KeptProcessEnds, TheCodeReachesOurWatchAndALaterOne) {
  const auto& param = GetParam();
  auto ours = start_told(param.code);
  auto later = watch_process(ours.pid());
  ASSERT_TRUE(later.ok()) << later.error().describe();
  EXPECT_FALSE(later->try_end());

  ::kill(static_cast<pid_t>(ours.pid()), param.signal);

  const auto seen_later = end_of(*later);
  ASSERT_TRUE(seen_later);
  EXPECT_EQ(seen_later->exit_code, param.code);
  const auto seen_by_us = end_of(ours);
  ASSERT_TRUE(seen_by_us);
  EXPECT_EQ(seen_by_us->exit_code, param.code);
  EXPECT_TRUE(fs::is_empty(records())) << "a record was told and left behind";
}

INSTANTIATE_TEST_SUITE_P(Ends, KeptProcessEnds,
                         testing::Values(EndCase{"exit_0", SIGUSR1, 0}, EndCase{"exit_1", SIGUSR1, 1},
                                         EndCase{"exit_95", SIGUSR1, 95}, EndCase{"exit_99", SIGUSR1, 99},
                                         EndCase{"sigkill", SIGKILL, 137}, EndCase{"sigterm", SIGTERM, 143}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeptProcess, OurOwnWatchTellsTheEndAtOnceThroughItsHandle) {
  auto ours = start_told(99);
  const WaitHandle handles[] = {ours.end_handle()};
  EXPECT_FALSE(wait_for_any(handles, 0ms));
  ::kill(static_cast<pid_t>(ours.pid()), SIGUSR1);
  ASSERT_TRUE(wait_for_any(handles, 10s));
  const auto end = ours.try_end();
  ASSERT_TRUE(end) << "the handle was signalled before the end could be told";
  EXPECT_EQ(end->exit_code, 99);
}

TEST_F(KeptProcess, StraySignalsToTheKeeperOrToTheProcessGroupLoseNothing) {
  auto ours = start_told(0);
  const auto pid = static_cast<pid_t>(ours.pid());
  const auto keeper = static_cast<pid_t>(parent_of(ours.pid()));
  for (const int stray : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE}) ASSERT_EQ(::kill(keeper, stray), 0);
  ASSERT_EQ(::kill(-::getpgid(pid), SIGTERM), 0);  // as a terminal or a group kill would

  const auto end = end_of(ours);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 143) << "the keeper did not outlive the signals to record the end";
}

// A keeper killed before the process ends tells nothing: the process is then
// watched alone, and its end comes without a code. A record left by an
// earlier process that had the same id is never taken for this one.
TEST_F(KeptProcess, AKilledKeeperLeavesTheEndWithoutACodeAndNoOtherRecordIsTaken) {
  auto ours = start_told(99);
  auto later = watch_process(ours.pid());
  ASSERT_TRUE(later.ok()) << later.error().describe();
  const auto pid = ours.pid();
  fs::create_directory(records());
  fs::permissions(records(), fs::perms::owner_all, fs::perm_options::replace);
  const fs::path earlier = records() / earlier_record_name(pid);
  std::ofstream(earlier) << "95\n";

  const auto keeper = parent_of(pid);
  ::kill(static_cast<pid_t>(keeper), SIGKILL);
  ASSERT_TRUE(test::wait_until([&] { return test::has_ended(keeper); }));
  EXPECT_FALSE(later->try_end()) << "an end told while the process runs";
  EXPECT_FALSE(ours.try_end()) << "an end told while the process runs";
  ::kill(static_cast<pid_t>(pid), SIGUSR1);

  for (auto* watch : {&*later, &ours}) {
    const auto end = end_of(*watch);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exit_code, std::nullopt);
  }
  EXPECT_TRUE(fs::exists(earlier)) << "the earlier process's record was taken";
}

TEST_F(KeptProcess, ARecordPlaceOthersMayEnterHoldsNoRecord) {
  fs::create_directory(records());
  fs::permissions(records(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  auto ours = start_told(99);
  auto later = watch_process(ours.pid());
  ASSERT_TRUE(later.ok()) << later.error().describe();
  ::kill(static_cast<pid_t>(ours.pid()), SIGUSR1);

  const auto seen_later = end_of(*later);
  ASSERT_TRUE(seen_later);
  EXPECT_EQ(seen_later->exit_code, std::nullopt);
  const auto seen_by_us = end_of(ours);
  ASSERT_TRUE(seen_by_us);
  EXPECT_EQ(seen_by_us->exit_code, 99) << "our own keeper's exit status tells it still";
  EXPECT_TRUE(fs::is_empty(records()));
}

TEST_F(KeptProcess, AFailedStartIsReportedAsTheProcessItselfWouldFail) {
  const struct {
    fs::path program;
    fs::path working_directory;
    int code;
  } cases[] = {
      {work.path() / "missing", {}, ENOENT}, {work.path(), {}, EACCES}, {TEST_CHILD, work.path() / "missing", ENOENT}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.program.string());
    const auto direct = spawn_process({test.program, {}, test.working_directory});
    const auto kept = spawn_kept_process({test.program, {}, test.working_directory});
    ASSERT_FALSE(direct.ok());
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.error().code, test.code);
    EXPECT_EQ(kept.error().describe(), direct.error().describe());
  }
}

// A directory for records, which only we may enter.
fs::path private_directory(const test::TempDir& temp) {
  const fs::path directory = temp.path() / "records";
  fs::create_directory(directory);
  fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace);
  return directory;
}

// What a later Shell reads back: a whole record, once; nothing else is taken for one.
TEST(EndRecord, OnlyAWholeRecordIsTakenAndOnlyOnce) {
  const struct {
    const char* content;
    std::optional<int> code;
  } cases[] = {{"99\n", 99}, {"0\n", 0},   {"255\n", 255}, {"99", {}}, {"\n", {}},
               {"9x\n", {}}, {"-1\n", {}}, {"256\n", {}},  {"", {}}};
  const test::TempDir temp;
  const fs::path directory = private_directory(temp);
  const int fd = posix::end_record::open_directory(directory.c_str(), false);
  ASSERT_GE(fd, 0);
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.content));
    std::ofstream(directory / "engine-1-2.end") << test.content;
    int code = -1;
    const bool taken = posix::end_record::take_record(fd, "engine-1-2.end", code);
    EXPECT_EQ(taken ? std::optional(code) : std::nullopt, test.code);
    EXPECT_FALSE(fs::exists(directory / "engine-1-2.end"));
    EXPECT_FALSE(posix::end_record::take_record(fd, "engine-1-2.end", code)) << "told twice";
  }
  ::close(fd);
}

TEST(EndRecord, ALinkIsNeitherARecordNorAPlaceForOne) {
  const test::TempDir temp;
  const fs::path directory = private_directory(temp);
  const fs::path target = temp.write("target", "99\n");
  fs::create_symlink(target, directory / "engine-1-2.end");
  fs::create_directory_symlink(directory, temp.path() / "linked");
  const int fd = posix::end_record::open_directory(directory.c_str(), false);
  ASSERT_GE(fd, 0);
  int code = -1;
  EXPECT_FALSE(posix::end_record::take_record(fd, "engine-1-2.end", code));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(posix::end_record::open_directory((temp.path() / "linked").c_str(), false), -1);
  ::close(fd);
}

}  // namespace
}  // namespace orvane::platform
