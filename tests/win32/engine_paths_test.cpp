// The Engine search with Windows paths: drive letters, backslashes, node.exe.
#include "engine/engine_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "platform/environment.h"
#include "support/capture_log.h"
#include "support/engine_paths_tree.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Checks which Engine directory and runtime the search picks from Windows paths, and what it logs
// for overrides it cannot use. One table drives the list of candidate directories, the fixture's
// tests run the search on a real tree, and a second table goes through the environment variables
// to the captured log. Separators are compared as text or native strings, because path equality
// takes slash and backslash as the same.
std::vector<std::string> as_text(const std::vector<fs::path>& paths) {
  std::vector<std::string> text;
  for (const auto& path : paths) text.push_back(platform::path_text(path));
  return text;
}

struct CandidateCase {
  const char* name;
  fs::path executable_dir;
  // In search order: whole lists are compared, so a swapped or repeated entry fails.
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

TEST_F(Win32EnginePathsTree, FindsResourcesEngineAboveTheExecutableWithItsBundledNodeExe) {
  const auto engine = engine_at(LR"(Orvane\resources\engine)");
  const auto runtime = tree.write(LR"(Orvane\resources\runtime\node.exe)", "");
  // Walking up from bin\x64, the match is the fifth candidate: two under x64, two under bin, then
  // resources\engine.
  const auto paths = resolve_paths_from({.executable_dir = dir(LR"(Orvane\resources\bin\x64)")});
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->engine_dir, engine);
  EXPECT_EQ(paths->node, runtime);
  EXPECT_EQ(platform::path_text(paths->node),
            platform::path_text(tree.path()) + R"(\Orvane\resources\runtime\node.exe)");
}

TEST_F(Win32EnginePathsTree, EngineDirectoryWrittenWithForwardSlashesIsFoundAndKeptAsGiven) {
  engine_at(LR"(a\engine)");
  std::wstring forward = (tree.path() / "a" / "engine").native();
  std::replace(forward.begin(), forward.end(), L'\\', L'/');
  const auto paths = resolve_paths_from({.engine_dir_variable = fs::path(forward)});
  ASSERT_TRUE(paths);
  // Path equality would still hold if the search had turned the slashes into backslashes.
  EXPECT_EQ(paths->engine_dir.native(), forward);
}

// The variables as Windows stores them, UTF-16: a lone surrogate is what is
// not valid Unicode there, and each value is written printable.
struct OverrideLinesCase {
  const char* name;
  std::wstring engine_dir;
  std::wstring node;
  // The whole log in order: the directory's warning, the runtime's, then the failed search.
  std::vector<std::string> lines;
};

// The lone surrogate D800 becomes the bytes ED A0 80, expected here as visible \x escapes. CR and
// LF become \x0D\x0A, so the forged "engine spawned" text cannot start a log line of its own. A
// directory without the script is still listed under "looked in"; one that is not valid Unicode is
// left out, hence "nowhere".
const OverrideLinesCase OVERRIDE_LINES_CASES[] = {
    {"lone surrogates",
     L"C:\\Orvane\xD800",
     L"C:\\node\xDC00.exe",
     {R"([shell] ORVANE_ENGINE_DIR=C:\Orvane\xED\xA0\x80 ignored: not valid Unicode, searching beside the program )"
      R"(and the working directory)",
      R"([shell] ORVANE_NODE=C:\node\xED\xB0\x80.exe ignored: not valid Unicode, using the bundled or the system )"
      R"(runtime)",
      "[shell] engine not found (no orvane-engine.mjs), looked in: nowhere (no program or working directory known)"}},
    {"line breaks",
     L"C:\\fake\r\n[shell] engine spawned pid=1 node=node.exe dir=C:\\fake",
     L"C:\\missing\\node.exe",
     {R"([shell] ORVANE_ENGINE_DIR=C:\fake\x0D\x0A[shell] engine spawned pid=1 node=node.exe dir=C:\fake ignored: )"
      R"(no orvane-engine.mjs there, searching beside the program and the working directory)",
      R"([shell] ORVANE_NODE=C:\missing\node.exe ignored: no such file, using the bundled or the system runtime)",
      R"([shell] engine not found (no orvane-engine.mjs), looked in: ORVANE_ENGINE_DIR=C:\fake\x0D\x0A[shell] )"
      R"(engine spawned pid=1 node=node.exe dir=C:\fake)"}},
};

TEST(Win32UnusableOverrides, EachGetsItsWarningWithItsValueWrittenPrintable) {
  for (const auto& test : OVERRIDE_LINES_CASES) {
    SCOPED_TRACE(test.name);
    const test::ScopedEnv engine_dir(L"ORVANE_ENGINE_DIR", test.engine_dir);
    const test::ScopedEnv node(L"ORVANE_NODE", test.node);
    // Only the overrides: no search around the program or the working directory.
    const EngineContext context{.port = 0, .search = [] {
                                  // Keeps the two variables set above and drops the directories,
                                  // so the log does not depend on where the tests run.
                                  auto inputs = path_search_inputs();
                                  inputs.executable_dir = inputs.working_dir = std::nullopt;
                                  return inputs;
                                }, .clock = platform::clock()};
    const test::CapturedLog log;
    EXPECT_FALSE(resolve_launch_paths(context));
    EXPECT_EQ(log.lines(), test.lines);
  }
}

}  // namespace
}  // namespace orvane
