// Ending a launched process with every process of its group, orphans included, on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/win32/unique_handle.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/win32/helper_program.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// A group name of this test run alone: tests run side by side in one Wine session.
std::string unique_group(const std::string& name) {
  return "orvane-test-" + std::to_string(::GetCurrentProcessId()) + "-" + name;
}

// A process opened for watching and, should the test fail, for ending it.
win32::UniqueHandle open_watch(std::uint32_t pid) {
  return win32::UniqueHandle(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid));
}

bool has_ended(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

std::optional<DWORD> exit_code(HANDLE process) {
  DWORD code = 0;
  if (!has_ended(process) || !::GetExitCodeProcess(process, &code)) return std::nullopt;
  return code;
}

// Ends the processes that still run however the test ends.
struct EndAtExit {
  std::vector<win32::UniqueHandle>& processes;
  ~EndAtExit() {
    for (const auto& process : processes) {
      if (process.valid() && !has_ended(process.get())) ::TerminateProcess(process.get(), 1);
    }
  }
};

// The helper in `mode` ("tree" or "orphan"), started in `group`, and the copy
// of itself that it started; our own hold on the helper released, so that
// only the handles opened here for watching remain.
struct Started {
  std::uint32_t helper = 0;
  std::uint32_t copy = 0;
};

std::optional<Started> start_in_group(const std::string& mode, const std::string& group, const test::TempDir& temp) {
  const fs::path file = temp.path() / (group + " pids");
  auto child = spawn_process({test::helper_path(), {mode, path_text(file)}, {}, group});
  if (!child) {
    ADD_FAILURE() << child.error().describe();
    return std::nullopt;
  }
  Started started;
  const bool read = test::wait_until([&] {
    std::istringstream(test::read_file(file)) >> started.helper >> started.copy;
    return started.copy != 0;
  });
  if (!read) return std::nullopt;
  return started;
}

TEST(Win32ProcessGroup, EndsTheGroupThroughItsNamedJobEvenWhereTheParentIsGone) {
  const test::TempDir temp;
  for (const char* mode : {"tree", "orphan"}) {
    SCOPED_TRACE(mode);
    const std::string group = unique_group(mode);
    const auto started = start_in_group(mode, group, temp);
    ASSERT_TRUE(started.has_value());
    std::vector<win32::UniqueHandle> processes;
    processes.push_back(open_watch(started->helper));
    processes.push_back(open_watch(started->copy));
    const EndAtExit cleanup{processes};
    ASSERT_TRUE(processes[0].valid() && processes[1].valid());
    if (std::string(mode) == "orphan") {
      ASSERT_TRUE(test::wait_until([&] { return has_ended(processes[0].get()); }));
    }

    kill_process_group(started->helper, group);

    EXPECT_EQ(exit_code(processes[1].get()), 1u);  // ended before the call returned
    EXPECT_EQ(exit_code(processes[0].get()), std::string(mode) == "tree" ? 1u : 0u);
  }
}

TEST(Win32ProcessGroup, EveryProcessOfTheGroupIsInItsJobAndNoOtherIs) {
  const test::TempDir temp;
  const std::string group = unique_group("membership");
  const auto started = start_in_group("tree", group, temp);
  ASSERT_TRUE(started.has_value());
  auto outsider = spawn_process({test::helper_path(), {"silent"}, {}});
  ASSERT_TRUE(outsider.ok()) << outsider.error().describe();
  std::vector<win32::UniqueHandle> processes;
  processes.push_back(open_watch(started->helper));
  processes.push_back(open_watch(started->copy));
  processes.push_back(open_watch(outsider->pid()));
  const EndAtExit cleanup{processes};

  const std::wstring name = L"Local\\" + fs::path(group).native();
  const win32::UniqueHandle job(::OpenJobObjectW(JOB_OBJECT_QUERY, FALSE, name.c_str()));
  ASSERT_TRUE(job.valid()) << ::GetLastError();
  const bool expected[] = {true, true, false};
  for (std::size_t i = 0; i < processes.size(); ++i) {
    BOOL member = FALSE;
    ASSERT_TRUE(::IsProcessInJob(processes[i].get(), job.get(), &member)) << i << " " << ::GetLastError();
    EXPECT_EQ(member != FALSE, expected[i]) << i;
  }
}

TEST(Win32ProcessGroup, LeavesProcessesOfOtherGroupsAndOfNoneAlone) {
  const test::TempDir temp;
  const auto engine = start_in_group("tree", unique_group("engine"), temp);
  const auto neighbour = start_in_group("tree", unique_group("neighbour"), temp);
  ASSERT_TRUE(engine && neighbour);
  auto outsider = spawn_process({test::helper_path(), {"silent"}, {}});
  ASSERT_TRUE(outsider.ok()) << outsider.error().describe();
  std::vector<win32::UniqueHandle> processes;
  for (const std::uint32_t pid : {engine->helper, engine->copy, neighbour->helper, neighbour->copy, outsider->pid()})
    processes.push_back(open_watch(pid));
  const EndAtExit cleanup{processes};

  kill_process_group(engine->helper, unique_group("engine"));

  const bool ended[] = {true, true, false, false, false};
  for (std::size_t i = 0; i < processes.size(); ++i) EXPECT_EQ(has_ended(processes[i].get()), ended[i]) << i;
}

}  // namespace
}  // namespace orvane::platform
