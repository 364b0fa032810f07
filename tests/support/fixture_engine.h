// An Engine directory holding the test fixture Engine, configured by
// fixture.json; the fixture reports what it does in events.log.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/probes.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::test {

// One line of events.log.
struct FixtureEvent {
  std::string event;  // "start", "ready", "moved", "request", "exit", "listen_error"
  std::uint32_t pid = 0;
  int launch = -1;
  std::optional<std::uint32_t> grandchild;
  std::string path;      // of a request
  std::string argument;  // of an update script run
};

class FixtureEngine {
 public:
  // `launches` is the JSON array of per-launch behaviours, e.g.
  // R"([{"reply":"healthy","exit_code":99,"exit_after_ms":100},{"reply":"healthy"}])";
  // "listen_after_ms" holds a launch back from listening for that long;
  // "orphan_listener" leaves a healthy listener that is no descendant of the
  // launch but shares its session, and says "orphan_ready" once it listens;
  // "unreadable_cwd" moves the launch, once ready, into a directory whose path
  // is too long for /proc to tell, and it says "moved".
  // With `update`, the directory also gets the fixture update script, whose
  // behaviour that JSON object sets (see its source). Every launch listens,
  // and the script holds, on 127.0.0.1:`port`.
  explicit FixtureEngine(const std::string& launches, const std::optional<std::string>& update = std::nullopt,
                         std::uint16_t port = ENGINE_PORT);

  const std::filesystem::path& dir() const { return dir_; }
  std::uint16_t port() const { return port_; }
  // The context that points the Shell at this Engine, its port and `clock`.
  EngineContext context(platform::Clock& clock) const;
  std::vector<FixtureEvent> events() const;
  std::vector<FixtureEvent> events(const std::string& kind) const;
  // Waits until `count` events of `kind` have been written.
  bool wait_for(const std::string& kind, std::size_t count,
                std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  // The pid of launch number `launch` (from 0), or 0 before it started.
  std::uint32_t launch_pid(std::size_t launch) const;
  // Kills every launch still running with its group, orphans included: Engines outlive the Shell by design.
  void end_running_launches() const;

 private:
  TempDir root_;
  std::filesystem::path dir_;
  std::uint16_t port_;
};

// Points the Shell at `engine` through ORVANE_ENGINE_DIR while it lives.
class UseEngineDir {
 public:
  explicit UseEngineDir(const std::filesystem::path& engine) : variable_("ORVANE_ENGINE_DIR", engine.string()) {}

 private:
  ScopedEnv variable_;
};

// True while a process with this pid exists and is not a zombie.
bool process_alive(std::uint32_t pid);
// True while /proc has any entry for this pid, zombies included.
bool process_exists(std::uint32_t pid);

}  // namespace orvane::test
