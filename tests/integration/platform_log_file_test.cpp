// Linux's own cases of the log file: where it lives, that nobody else may
// read it, and which standard streams count as going nowhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/log_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// Checks where the log path falls for given environment variables, which permissions opening the
// log creates, and when standard error counts as silent. The cases run as tables, with each row's
// name put on the trace so that a failure tells which one broke. The umask and descriptor 2 belong
// to the whole process, so the tests that change them put them back before asserting on the
// result.
TEST(PlatformLogFileLinux, TheLogLivesInTheStateHomeOrElseInDotLocalState) {
  struct Case {
    const char* name;
    std::optional<std::string> state_home;
    std::optional<std::string> home;
    fs::path expected;
  };
  const Case cases[] = {
      {"the state home", "/srv/state", "/home/user", "/srv/state/orvane/orvane.log"},
      {"no state home", std::nullopt, "/home/user", "/home/user/.local/state/orvane/orvane.log"},
      {"an empty state home", "", "/home/user", "/home/user/.local/state/orvane/orvane.log"},
      {"a relative state home, which is invalid", "state", "/home/user", "/home/user/.local/state/orvane/orvane.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ScopedEnv state("XDG_STATE_HOME", c.state_home);
    const test::ScopedEnv home("HOME", c.home);
    auto path = user_log_path();
    ASSERT_TRUE(path) << path.error().describe();
    EXPECT_EQ(*path, c.expected);
  }
}

TEST(PlatformLogFileLinux, TheFoldersItMakesAndTheFileAreTheUsersAlone) {
  const test::TempDir root;
  const fs::path path = root.path() / "state" / "orvane" / "orvane.log";
  // A permissive umask must not open them up.
  const mode_t umask_before = ::umask(0);
  // The old umask returns right after this call, because a failed ASSERT below leaves the test at
  // once.
  const auto file = open_log_file(path);
  ::umask(umask_before);
  ASSERT_TRUE(file) << file.error().describe();
  // Keeps only the permission bits, so a folder's 040700 becomes 0700. A failed stat gives 0,
  // which matches no expected mode, so a missing file fails too.
  const auto mode = [](const fs::path& of) {
    struct stat info {};
    return ::stat(of.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  };
  EXPECT_EQ(mode(root.path() / "state"), 0700u);
  EXPECT_EQ(mode(path.parent_path()), 0700u);
  EXPECT_EQ(mode(path), 0600u);
}

// Puts `replacement` (-1: nothing) on standard error while it lives.
class StandardErrorSwap {
 public:
  // The copy is numbered 3 or higher, so it never takes the place of a standard stream.
  explicit StandardErrorSwap(int replacement) : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {
    if (replacement < 0)
      ::close(STDERR_FILENO);
    else
      ::dup2(replacement, STDERR_FILENO);
  }
  ~StandardErrorSwap() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StandardErrorSwap(const StandardErrorSwap&) = delete;
  StandardErrorSwap& operator=(const StandardErrorSwap&) = delete;

 private:
  int saved_;
};

TEST(PlatformLogFileLinux, AStreamGoesNowhereClosedOrWhereNoWriteCanGo) {
  const test::TempDir root;
  const std::string file = root.write("stream").string();
  struct Case {
    const char* name;
    int flags;  // -1: closed
    bool silent;
  };
  const Case cases[] = {
      {"closed", -1, true},
      {"open for reading alone", O_RDONLY, true},
      {"a path alone", O_PATH, true},
      {"open for writing", O_WRONLY, false},
      {"open for both", O_RDWR, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // O_RDONLY is 0, so only a negative value can mean closed; the swap then gets -1 and closes
    // descriptor 2.
    const int fd = c.flags < 0 ? -1 : ::open(file.c_str(), c.flags | O_CLOEXEC);
    bool silent = false;
    {
      // The inner block ends the swap before the check, so a failure is reported with the real
      // standard error.
      const StandardErrorSwap swap(fd);
      silent = silent_standard_streams().error;
    }
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(silent, c.silent);
  }
}

}  // namespace
}  // namespace orvane::platform
