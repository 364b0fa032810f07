// What the Shell asks of netstat and taskkill, seen by stand-ins for them:
// copies of the helper in this program's own directory, which is searched first.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/win32/unique_handle.h"
#include "support/child_report.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/win32/helper_program.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

class Win32ToolArguments : public testing::Test {
 protected:
  // The arguments the stand-in was started with, after its own name; empty when it never ran.
  std::vector<std::string> recorded_arguments() const {
    const auto parsed = test::read_report(log_file).parsed;
    // Entry 0 is the tool's name. An empty list has no begin() + 1, so it is given back as it is.
    return parsed.empty() ? parsed : std::vector<std::string>(parsed.begin() + 1, parsed.end());
  }

  const test::TempDir temp;
  const fs::path log_file = temp.path() / "tool log";
  const fs::path netstat_output = temp.path() / "netstat output";
  const test::ScopedEnv log_variable{"ORVANE_FAKE_TOOL_LOG", path_text(log_file)};
  const test::ScopedEnv output_variable{"ORVANE_FAKE_NETSTAT_OUTPUT", path_text(netstat_output)};
};

// Port 9876 has an established connection of process 90 ahead of its two listening rows, and port
// 50000 appears only as a foreign port. So 9876 must give 4242, from the first listening row, and
// 50000 must give nothing.
const std::string NETSTAT_TABLE =
    "\r\nActive Connections\r\n\r\n"
    "  Proto  Local Address          Foreign Address        State           PID\r\n"
    "  TCP    127.0.0.1:9876         127.0.0.1:50000        ESTABLISHED     90\r\n"
    "  TCP    0.0.0.0:135            0.0.0.0:0              LISTENING       880\r\n"
    "  TCP    127.0.0.1:9876         0.0.0.0:0              LISTENING       4242\r\n"
    "  TCP    [::]:9876              [::]:0                 LISTENING       4243\r\n";

TEST_F(Win32ToolArguments, ListeningProcessRunsNetstatAnoForTcpAndParsesItsOutput) {
  std::ofstream(netstat_output, std::ios::binary) << NETSTAT_TABLE;
  EXPECT_EQ(listening_process(9876), 4242u);
  EXPECT_EQ(recorded_arguments(), (std::vector<std::string>{"-ano", "-p", "TCP"}));
  EXPECT_EQ(test::read_report(log_file).parsed.at(0), "netstat");
  EXPECT_EQ(listening_process(135), 880u);
  EXPECT_EQ(listening_process(50000), std::nullopt);
}

TEST_F(Win32ToolArguments, ListeningProcessIsNothingWhenNetstatPrintsNothing) {
  // The file exists but is empty; the recorded arguments then show that netstat was still run.
  std::ofstream(netstat_output, std::ios::binary) << "";
  EXPECT_EQ(listening_process(9876), std::nullopt);
  EXPECT_EQ(recorded_arguments(), (std::vector<std::string>{"-ano", "-p", "TCP"}));
}

TEST_F(Win32ToolArguments, KillProcessTreeRunsTaskkillForTheTreeByForceAndWaitsForTheRoot) {
  // The "silent" mode does not end by itself, so the exit code 1 below has to come from the kill.
  auto child = spawn_process({test::helper_path(), {"silent"}, {}});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  kill_process_tree(child->pid());
  EXPECT_EQ(recorded_arguments(), (std::vector<std::string>{"/PID", std::to_string(child->pid()), "/T", "/F"}));
  EXPECT_EQ(test::read_report(log_file).parsed.at(0), "taskkill");
  // The stand-in ended the process, and kill_process_tree returned only after that.
  EXPECT_EQ(child->try_exit_code(), 1);
}

TEST_F(Win32ToolArguments, KillProcessGroupWithoutAJobKillsTheTreeWithTaskkill) {
  // An empty name and a name for which this test made no job: both must fall back to the same
  // taskkill call that kill_process_tree makes.
  for (const std::string group : {"", "orvane-test-group-that-has-no-job"}) {
    SCOPED_TRACE(group);
    auto child = spawn_process({test::helper_path(), {"silent"}, {}});
    ASSERT_TRUE(child.ok()) << child.error().describe();
    kill_process_group(child->pid(), group);
    EXPECT_EQ(recorded_arguments(), (std::vector<std::string>{"/PID", std::to_string(child->pid()), "/T", "/F"}));
    EXPECT_EQ(child->try_exit_code(), 1);
  }
}

TEST_F(Win32ToolArguments, KillProcessTreeNeverAimsAtUsOrTheIdleProcess) {
  for (const std::uint32_t pid : {static_cast<std::uint32_t>(::GetCurrentProcessId()), 0u}) {
    SCOPED_TRACE(pid);
    kill_process_tree(pid);
    kill_process_group(pid, "");
    EXPECT_FALSE(fs::exists(log_file));
  }
}

}  // namespace
}  // namespace orvane::platform
