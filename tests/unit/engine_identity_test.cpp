#include "engine/engine_identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/process.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::ProcessIdentity;

const FileNaming LINUX{"node", false};
const FileNaming WINDOWS{"node.exe", true};

const EngineSignature BUNDLED{"/opt/orvane/resources/runtime/node", "/opt/orvane/resources/engine", LINUX};
// ORVANE_NODE naming a runtime whose file has another name.
const EngineSignature RENAMED{"/opt/node-22/bin/nodejs", "/opt/orvane/resources/engine", LINUX};
// The bare runtime name, which the launch's search did not find.
const EngineSignature NO_RUNTIME{std::nullopt, "/opt/orvane/resources/engine", LINUX};
const EngineSignature WINDOWS_BUNDLED{R"(C:\Program Files\Orvane\resources\runtime\node.exe)",
                                      R"(C:\Program Files\Orvane\resources\engine)", WINDOWS};
const EngineSignature WINDOWS_RENAMED{R"(C:\node22\nodejs.exe)", R"(C:\Program Files\Orvane\resources\engine)",
                                      WINDOWS};

const fs::path ENGINE_DIR = "/opt/orvane/resources/engine";

struct IdentityCase {
  const char* name;
  const EngineSignature& engine;
  std::optional<ProcessIdentity> identity;
  bool ours;
};

const IdentityCase IDENTITY_CASES[] = {
    {"bundled runtime in the engine dir", BUNDLED, ProcessIdentity{"/opt/orvane/resources/runtime/node", ENGINE_DIR},
     true},
    {"a runtime elsewhere by the runtime's name", BUNDLED, ProcessIdentity{"/usr/bin/node", ENGINE_DIR}, true},
    {"configured runtime of another name", RENAMED, ProcessIdentity{"/opt/node-22/bin/nodejs", ENGINE_DIR}, true},
    {"another program in the engine dir", BUNDLED, ProcessIdentity{"/usr/bin/python3.11", ENGINE_DIR}, false},
    {"node in another directory", BUNDLED, ProcessIdentity{"/usr/bin/node", "/home/user/project"}, false},
    {"node in a directory below the engine dir", BUNDLED,
     ProcessIdentity{"/usr/bin/node", "/opt/orvane/resources/engine/node_modules"}, false},
    {"node in a directory whose name extends the engine dir's", BUNDLED,
     ProcessIdentity{"/usr/bin/node", "/opt/orvane/resources/engine2"}, false},
    {"node in the parent of the engine dir", BUNDLED, ProcessIdentity{"/usr/bin/node", "/opt/orvane/resources"}, false},
    {"missing identity", BUNDLED, std::nullopt, false},
    {"working directory unknown", BUNDLED, ProcessIdentity{"/usr/bin/node", std::nullopt}, true},
    {"working directory unknown, another program", BUNDLED, ProcessIdentity{"/usr/bin/python3", std::nullopt}, false},
    {"runtime replaced since the start", BUNDLED,
     ProcessIdentity{"/opt/orvane/resources/runtime/node (deleted)", ENGINE_DIR}, true},
    {"configured runtime replaced since the start", RENAMED,
     ProcessIdentity{"/opt/node-22/bin/nodejs (deleted)", ENGINE_DIR}, true},
    {"another program replaced since the start", BUNDLED, ProcessIdentity{"/usr/bin/python3 (deleted)", ENGINE_DIR},
     false},
    {"engine dir replaced since the start", BUNDLED,
     ProcessIdentity{"/usr/bin/node", "/opt/orvane/resources/engine (deleted)"}, true},
    {"names differing in case are other files here", BUNDLED, ProcessIdentity{"/usr/bin/Node", ENGINE_DIR}, false},
    {"engine dir in another case", BUNDLED, ProcessIdentity{"/usr/bin/node", "/opt/Orvane/resources/engine"}, false},
    {"a name that begins with node", BUNDLED, ProcessIdentity{"/usr/bin/nodejs", ENGINE_DIR}, false},
    {"a backslash belongs to the name here", BUNDLED, ProcessIdentity{R"(/tmp/x\node)", ENGINE_DIR}, false},
    {"the file name alone still counts without a known runtime", NO_RUNTIME,
     ProcessIdentity{"/usr/local/bin/node", ENGINE_DIR}, true},
    {"another program without a known runtime", NO_RUNTIME, ProcessIdentity{"/usr/bin/perl", ENGINE_DIR}, false},
    {"empty program path", NO_RUNTIME, ProcessIdentity{"", ENGINE_DIR}, false},
    {"windows: bundled runtime", WINDOWS_BUNDLED,
     ProcessIdentity{R"(C:\Program Files\Orvane\resources\runtime\node.exe)", std::nullopt}, true},
    {"windows: the runtime in other case and separators", WINDOWS_RENAMED,
     ProcessIdentity{"c:/NODE22/NodeJS.EXE", std::nullopt}, true},
    {"windows: the runtime's name in any case", WINDOWS_BUNDLED, ProcessIdentity{R"(D:\tools\Node.Exe)", std::nullopt},
     true},
    {"windows: another program", WINDOWS_BUNDLED, ProcessIdentity{R"(C:\Python312\python.exe)", std::nullopt}, false},
    {"windows: node without its extension", WINDOWS_BUNDLED, ProcessIdentity{R"(C:\tools\node)", std::nullopt}, false},
    {"windows: engine dir in another case", WINDOWS_BUNDLED,
     ProcessIdentity{R"(D:\tools\node.exe)", R"(c:\program files\orvane\RESOURCES\engine)"}, true},
    {"windows: another working directory", WINDOWS_BUNDLED,
     ProcessIdentity{R"(D:\tools\node.exe)", R"(C:\Program Files\Orvane\resources)"}, false},
};

TEST(EngineIdentity, OnlyTheRuntimeWorkingInTheEngineDirIsOurs) {
  for (const auto& test : IDENTITY_CASES) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(is_engine_identity(test.identity, test.engine), test.ours);
  }
}

TEST(EngineIdentity, TheHostNamesTheRuntimeAsTheLaunchDoes) {
  const FileNaming host = host_file_naming();
  EXPECT_EQ(host.runtime_file_name, platform::node_runtime_file_name());
  EXPECT_EQ(host.windows, host.runtime_file_name == "node.exe");
}

struct DescriptionCase {
  const char* name;
  std::optional<ProcessIdentity> identity;
  std::string expected;
};

const DescriptionCase DESCRIPTION_CASES[] = {
    {"program", ProcessIdentity{"/usr/bin/python3.11", "/srv"}, "pid=4242 program=/usr/bin/python3.11"},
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
  EXPECT_EQ(engine_group_name("/opt/orvane/resources/engine", LINUX), "orvane-engine-efbf56d8f2f6e112");
  EXPECT_EQ(engine_group_name("/opt/orvane/resources/engine2", LINUX), "orvane-engine-5901b2a4d9808960");
  EXPECT_EQ(engine_group_name(R"(C:\Program Files\Orvane\resources\engine)", WINDOWS),
            "orvane-engine-43a8b56bf0044ff1");
}

TEST(EngineGroupName, OneNamePerDirectoryWhateverItsSpelling) {
  const std::string name = engine_group_name(R"(C:\Program Files\Orvane\resources\engine)", WINDOWS);
  EXPECT_EQ(engine_group_name("c:/program files/orvane/RESOURCES/engine", WINDOWS), name);
  EXPECT_NE(engine_group_name(R"(C:\Program Files\Orvane\resources\engine2)", WINDOWS), name);
  EXPECT_NE(engine_group_name("/opt/Orvane/resources/engine", LINUX),
            engine_group_name("/opt/orvane/resources/engine", LINUX));
  EXPECT_EQ(name.size(), 30u);
  EXPECT_EQ(name.find('\\'), std::string::npos);
}

}  // namespace
}  // namespace orvane
