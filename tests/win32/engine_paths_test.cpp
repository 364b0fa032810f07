// The Engine search with Windows paths: drive letters, backslashes, node.exe.
#include "engine/engine_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/environment.h"
#include "support/engine_paths_tree.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Paths are compared as text because fs::path equality on Windows does not tell a slash from a
// backslash between elements, so a wrong separator would go unnoticed.
std::vector<std::string> as_text(const std::vector<fs::path>& paths) {
  std::vector<std::string> text;
  for (const auto& path : paths) text.push_back(platform::path_text(path));
  return text;
}

// Only the directory of the executable varies. Both the order and the exact spelling of the
// expected list count.
struct CandidateCase {
  const char* name;
  fs::path executable_dir;
  std::vector<std::string> expected;
};

const CandidateCase CANDIDATE_CASES[] = {
    {"drive path",
     LR"(C:\Program Files\Orvane)",
     {R"(C:\Program Files\Orvane\engine)", R"(C:\Program Files\Orvane\resources\engine)", R"(C:\Program Files\engine)",
      R"(C:\Program Files\resources\engine)", R"(C:\engine)", R"(C:\resources\engine)"}},
    {"trailing backslash",
     LR"(D:\app\)",
     {R"(D:\app\engine)", R"(D:\app\resources\engine)", R"(D:\engine)", R"(D:\resources\engine)"}},
    {"drive root", LR"(E:\)", {R"(E:\engine)", R"(E:\resources\engine)"}},
    {"forward slashes",
     L"C:/tools/orvane",
     {R"(C:/tools/orvane\engine)", R"(C:/tools/orvane\resources\engine)", R"(C:/tools\engine)",
      R"(C:/tools\resources\engine)", R"(C:/engine)", R"(C:/resources\engine)"}},
};

TEST(Win32EngineDirCandidates, WalkUpWindowsPathsToTheirRoot) {
  for (const auto& test : CANDIDATE_CASES) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(as_text(engine_dir_candidates({.executable_dir = test.executable_dir})), test.expected);
  }
}

// The Windows-only cases of the search on a real tree (the rest are the
// platform contract's, in contract/engine_paths_tree_test.cpp).
class Win32EnginePathsTree : public test::EnginePathsTree {};

// The walk starts in bin\x64 and succeeds two levels up, where resources holds engine. The runtime
// is then expected beside that directory.
TEST_F(Win32EnginePathsTree, FindsResourcesEngineAboveTheExecutableWithItsBundledNodeExe) {
  const auto engine = engine_at(LR"(Orvane\resources\engine)");
  const auto runtime = tree.write(LR"(Orvane\resources\runtime\node.exe)", "");
  const auto paths = resolve_paths_from({.executable_dir = dir(LR"(Orvane\resources\bin\x64)")});
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, engine);
  EXPECT_EQ(paths->node, runtime);
  EXPECT_EQ(platform::path_text(paths->node),
            platform::path_text(tree.path()) + R"(\Orvane\resources\runtime\node.exe)");
}

TEST_F(Win32EnginePathsTree, EngineDirectoryWrittenWithForwardSlashesIsFoundAndKeptAsGiven) {
  engine_at(LR"(a\engine)");
  // The native string is edited and later compared directly, since comparing paths would accept
  // either separator and hide a rewritten one.
  std::wstring forward = (tree.path() / "a" / "engine").native();
  std::replace(forward.begin(), forward.end(), L'\\', L'/');
  const auto paths = resolve_paths_from({.engine_dir_variable = fs::path(forward)});
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir.native(), forward);
}

}  // namespace
}  // namespace orvane
