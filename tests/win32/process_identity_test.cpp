// Which program a process runs, and with which arguments, on Windows.
#include "platform/process_identity.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win32/unique_handle.h"
#include "support/wait.h"
#include "support/win32/helper_program.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(Win32ProcessIdentity, NamesTheProgramAndArgumentsOfARunningProcessButNoDirectory) {
  // Read back from the process's own memory and split as its C runtime splits them.
  const std::vector<std::string> arguments{"silent",      "",         "two words", R"(C:\dir\)",
                                           R"(say "hi")", R"(a\\"b)", "星禾 引擎", "orvane-engine.mjs"};
  auto child = spawn_process({test::helper_path(), arguments, {}});
  ASSERT_TRUE(child.ok()) << child.error().describe();
  const win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, child->pid()));
  const auto identity = process_identity(child->pid());
  ::TerminateProcess(process.get(), 1);
  ASSERT_TRUE(identity.has_value());
  EXPECT_TRUE(identity->executable.is_absolute()) << identity->executable;
  EXPECT_TRUE(fs::equivalent(identity->executable, test::helper_path())) << identity->executable;
  EXPECT_EQ(identity->arguments, arguments);
  EXPECT_EQ(identity->working_directory, std::nullopt);
}

}  // namespace
}  // namespace orvane::platform
