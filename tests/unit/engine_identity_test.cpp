/*
 * Checks, against fixed tables, whether a running process counts as our engine, how a process is
 * described on one line, and what name the engine's group gets. An identity case pairs an
 * EngineSignature, which holds what our launch looks like, with a ProcessIdentity, which holds
 * what was seen of a process, and is_engine_identity compares the two. The file naming is part of
 * the signature instead of being taken from the host, so the Linux and the Windows cases both run
 * on either system. No process is started; the identities are made up.
 */
#include "engine/process_description.h"
#include "engine/engine_group.h"
#include "engine/engine_identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::ProcessIdentity;

// The flag is FileNaming's `windows`. With false, names that differ in case or use a backslash are
// different files; with true, letter case and the direction of slashes do not matter.
const FileNaming LINUX{false};
const FileNaming WINDOWS{true};

// Runtime path, engine directory and naming, in that order. The table below refers to these
// constants instead of copying them, so they have to be defined before it: objects of one file are
// initialized in the order they are written.
const EngineSignature BUNDLED{"/opt/orvane/resources/runtime/node", "/opt/orvane/resources/engine", LINUX};
// ORVANE_NODE naming a runtime whose file has another name.
const EngineSignature RENAMED{"/opt/node-22/bin/nodejs", "/opt/orvane/resources/engine", LINUX};
// The bare runtime name, which the launch's search did not find.
const EngineSignature NO_RUNTIME{std::nullopt, "/opt/orvane/resources/engine", LINUX};
const EngineSignature WINDOWS_BUNDLED{R"(C:\Program Files\Orvane\resources\runtime\node.exe)",
                                      R"(C:\Program Files\Orvane\resources\engine)", WINDOWS};
// Met in the table as "c:/NODE22/NodeJS.EXE", which differs from this in letter case and
// separators at once and still has to match.
const EngineSignature WINDOWS_RENAMED{R"(C:\node22\nodejs.exe)", R"(C:\Program Files\Orvane\resources\engine)",
                                      WINDOWS};

// The same two paths as in BUNDLED, so a case built from them differs from our launch only in the
// part that the case changes.
const fs::path RUNTIME = "/opt/orvane/resources/runtime/node";
const fs::path ENGINE_DIR = "/opt/orvane/resources/engine";
const char* const WINDOWS_RUNTIME = R"(C:\Program Files\Orvane\resources\runtime\node.exe)";

// A process that runs `program` in `directory` with `arguments`, by default those of our launch.
ProcessIdentity started(const fs::path& program, std::optional<fs::path> directory,
                        std::vector<std::string> arguments = ENGINE_ARGUMENTS) {
  // Fills program, working directory and arguments in that order. An empty `directory` means that
  // it could not be read or is not told. Passing {} as arguments gives an empty list, not the
  // default one, which is how the cases without a command line are made.
  return {program, std::move(directory), std::move(arguments)};
}

// One process as seen from outside and the verdict on it. An `identity` without a value means that
// nothing could be learned about the process, and the verdict is then false.
struct IdentityCase {
  const char* name;
  const EngineSignature& engine;
  std::optional<ProcessIdentity> identity;
  bool ours;
};

// Program, arguments and directory must all fit for a process to be ours. Linux appends "
// (deleted)" to the path of a running program or working directory that has been removed, so the
// mark is accepted on either; it does not help another program, as "/usr/bin/python3 (deleted)"
// shows. An unread directory refuses a process under Linux naming but not under Windows naming,
// where a directory that is told must still be the engine's. A signature without a runtime matches
// nothing, not even an empty program path.
const IdentityCase IDENTITY_CASES[] = {
    {"our launch: the bundled runtime in the engine dir", BUNDLED, started(RUNTIME, ENGINE_DIR), true},
    {"configured runtime of another name", RENAMED, started("/opt/node-22/bin/nodejs", ENGINE_DIR), true},
    {"runtime replaced since the start", BUNDLED, started(RUNTIME.string() + " (deleted)", ENGINE_DIR), true},
    {"configured runtime replaced since the start", RENAMED, started("/opt/node-22/bin/nodejs (deleted)", ENGINE_DIR),
     true},
    {"engine dir replaced since the start", BUNDLED, started(RUNTIME, ENGINE_DIR.string() + " (deleted)"), true},
    // Programs that are not our runtime.
    {"another runtime file under the runtime's name", BUNDLED, started("/usr/bin/node", ENGINE_DIR), false},
    {"a copy of the runtime under another name", BUNDLED, started("/tmp/copy/engine-runtime", ENGINE_DIR), false},
    {"another program in the engine dir", BUNDLED, started("/usr/bin/python3.11", ENGINE_DIR), false},
    {"another program replaced since the start", BUNDLED, started("/usr/bin/python3 (deleted)", ENGINE_DIR), false},
    {"names differing in case are other files here", BUNDLED, started("/opt/orvane/resources/runtime/Node", ENGINE_DIR),
     false},
    {"a name that begins with the runtime's", BUNDLED, started(RUNTIME.string() + "js", ENGINE_DIR), false},
    {"a backslash belongs to the name here", BUNDLED, started(R"(/opt/orvane/resources\runtime/node)", ENGINE_DIR),
     false},
    {"no runtime found: nothing is ours", NO_RUNTIME, started("/usr/local/bin/node", ENGINE_DIR), false},
    {"empty program path", NO_RUNTIME, started("", ENGINE_DIR), false},
    // Our runtime started otherwise than we start it.
    {"another script", BUNDLED, started(RUNTIME, ENGINE_DIR, {"server.mjs"}), false},
    {"a runtime option before the script", BUNDLED, started(RUNTIME, ENGINE_DIR, {"--inspect", ENGINE_SCRIPT}), false},
    {"an argument after the script", BUNDLED, started(RUNTIME, ENGINE_DIR, {ENGINE_SCRIPT, "--port=9877"}), false},
    {"an empty argument after the script", BUNDLED, started(RUNTIME, ENGINE_DIR, {ENGINE_SCRIPT, ""}), false},
    {"the script by another path", BUNDLED, started(RUNTIME, ENGINE_DIR, {"./orvane-engine.mjs"}), false},
    {"the script by its full path", BUNDLED,
     started(RUNTIME, ENGINE_DIR, {"/opt/orvane/resources/engine/orvane-engine.mjs"}), false},
    {"the script's name in another case", BUNDLED, started(RUNTIME, ENGINE_DIR, {"Orvane-Engine.mjs"}), false},
    {"no arguments, or none that could be read", BUNDLED, started(RUNTIME, ENGINE_DIR, {}), false},
    // Our launch somewhere else, or where we cannot see.
    {"in another directory", BUNDLED, started(RUNTIME, "/home/user/project"), false},
    {"in a directory below the engine dir", BUNDLED, started(RUNTIME, "/opt/orvane/resources/engine/node_modules"),
     false},
    {"in a directory whose name extends the engine dir's", BUNDLED, started(RUNTIME, "/opt/orvane/resources/engine2"),
     false},
    {"in the parent of the engine dir", BUNDLED, started(RUNTIME, "/opt/orvane/resources"), false},
    {"in the engine dir in another case", BUNDLED, started(RUNTIME, "/opt/Orvane/resources/engine"), false},
    {"working directory that cannot be read", BUNDLED, started(RUNTIME, std::nullopt), false},
    {"missing identity", BUNDLED, std::nullopt, false},
    // Windows, which tells no working directory.
    {"windows: our launch of the bundled runtime", WINDOWS_BUNDLED, started(WINDOWS_RUNTIME, std::nullopt), true},
    {"windows: the runtime in other case and separators", WINDOWS_RENAMED,
     started("c:/NODE22/NodeJS.EXE", std::nullopt), true},
    {"windows: another runtime file under the runtime's name", WINDOWS_BUNDLED,
     started(R"(D:\tools\Node.Exe)", std::nullopt), false},
    {"windows: another program", WINDOWS_BUNDLED, started(R"(C:\Python312\python.exe)", std::nullopt), false},
    {"windows: the runtime without its extension", WINDOWS_BUNDLED,
     started(R"(C:\Program Files\Orvane\resources\runtime\node)", std::nullopt), false},
    {"windows: another script", WINDOWS_BUNDLED, started(WINDOWS_RUNTIME, std::nullopt, {"server.mjs"}), false},
    {"windows: a runtime option before the script", WINDOWS_BUNDLED,
     started(WINDOWS_RUNTIME, std::nullopt, {"--inspect", ENGINE_SCRIPT}), false},
    {"windows: the script's name in another case", WINDOWS_BUNDLED,
     started(WINDOWS_RUNTIME, std::nullopt, {"ORVANE-ENGINE.MJS"}), false},
    {"windows: no command line", WINDOWS_BUNDLED, started(WINDOWS_RUNTIME, std::nullopt, {}), false},
    {"windows: engine dir in another case, where told", WINDOWS_BUNDLED,
     started(WINDOWS_RUNTIME, R"(c:\program files\orvane\RESOURCES\engine)"), true},
    {"windows: another working directory, where told", WINDOWS_BUNDLED,
     started(WINDOWS_RUNTIME, R"(C:\Program Files\Orvane\resources)"), false},
};

// The arguments must be exactly the script's name: {"--inspect", ENGINE_SCRIPT} and
// {ENGINE_SCRIPT, ""} are both refused although the right runtime runs in the right directory. The
// script's name is compared with its case even under Windows naming, where the program's path is
// not.
TEST(EngineIdentity, OnlyOurRuntimeStartedAsWeStartItInTheEngineDirIsOurs) {
  for (const auto& test : IDENTITY_CASES) {
    // Adds the case's name to a failure message, since the loop reports the same source line for
    // each case.
    SCOPED_TRACE(test.name);
    EXPECT_EQ(is_engine_identity(test.identity, test.engine), test.ours);
  }
}

TEST(EngineIdentity, TheHostNamesFilesAsItsRuntimeShows) {
  // The expected flag is worked out from the runtime's file name, so the same test holds on
  // Windows, where that is "node.exe", and elsewhere.
  EXPECT_EQ(host_file_naming().windows, std::string(platform::node_runtime_file_name()) == "node.exe");
}

// `expected` is the whole text, including the "pid=4242" that the test passes in for each case.
struct DescriptionCase {
  const char* name;
  std::optional<ProcessIdentity> identity;
  std::string expected;
};

// Control characters are written as a backslash, x and two capital hex digits, so a newline in a
// program's path becomes \x0A and DEL becomes \x7F. A backslash already in the path is not
// doubled, which keeps Windows paths readable. Only the program is shown: the first case has a
// directory and arguments, and neither appears. Without an identity the program is given as "?".
const DescriptionCase DESCRIPTION_CASES[] = {
    {"program", ProcessIdentity{"/usr/bin/python3.11", "/srv", {"-m", "http.server"}},
     "pid=4242 program=/usr/bin/python3.11"},
    {"unknown program", std::nullopt, "pid=4242 program=?"},
    {"removed program keeps the mark", ProcessIdentity{"/usr/bin/x (deleted)", std::nullopt},
     "pid=4242 program=/usr/bin/x (deleted)"},
    {"line breaks cannot start a line of their own", ProcessIdentity{"/tmp/a\n[svc] stop: kill\r\t\x7f", std::nullopt},
     R"(pid=4242 program=/tmp/a\x0A[svc] stop: kill\x0D\x09\x7F)"},
    {"text beyond ASCII kept", ProcessIdentity{u8"/opt/引擎/node", std::nullopt}, "pid=4242 program=/opt/引擎/node"},
    {"windows path kept as written", ProcessIdentity{R"(C:\Program Files\srv.exe)", std::nullopt},
     R"(pid=4242 program=C:\Program Files\srv.exe)"},
};

TEST(EngineIdentity, DescribesAProcessOnOneLine) {
  for (const auto& test : DESCRIPTION_CASES) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(describe_process(4242, test.identity), test.expected);
  }
}

// Another Shell, or a later version, must find the group under the same name.
TEST(EngineGroupName, IsAFixedShortNameOfTheEngineDir) {
  // Written out as literals so that a change in how the name is derived fails here, even if each
  // directory would still get a name of its own.
  EXPECT_EQ(engine_group_name("/opt/orvane/resources/engine", LINUX), "orvane-engine-efbf56d8f2f6e112");
  EXPECT_EQ(engine_group_name("/opt/orvane/resources/engine2", LINUX), "orvane-engine-5901b2a4d9808960");
  EXPECT_EQ(engine_group_name(R"(C:\Program Files\Orvane\resources\engine)", WINDOWS),
            "orvane-engine-43a8b56bf0044ff1");
}

// Under Windows naming two spellings of one directory must lead to one name, or two Shells started
// through different spellings would miss each other's group. Under Linux naming "/opt/Orvane" and
// "/opt/orvane" are two directories and need two names.
TEST(EngineGroupName, OneNamePerDirectoryWhateverItsSpelling) {
  const std::string name = engine_group_name(R"(C:\Program Files\Orvane\resources\engine)", WINDOWS);
  EXPECT_EQ(engine_group_name("c:/program files/orvane/RESOURCES/engine", WINDOWS), name);
  EXPECT_NE(engine_group_name(R"(C:\Program Files\Orvane\resources\engine2)", WINDOWS), name);
  EXPECT_NE(engine_group_name("/opt/Orvane/resources/engine", LINUX),
            engine_group_name("/opt/orvane/resources/engine", LINUX));
  // "orvane-engine-" has 14 characters and 16 hex digits follow, 30 in all, however long the
  // directory's path is.
  EXPECT_EQ(name.size(), 30u);
  EXPECT_EQ(name.find('\\'), std::string::npos);
}

}  // namespace
}  // namespace orvane
