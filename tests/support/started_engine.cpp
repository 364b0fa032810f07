/*
 * Spawns the fixture Engine in the fixture's directory, holds its pid until destruction, and
 * answers questions about requests from the events the fixture recorded.
 */
#include "support/started_engine.h"

#include <stdexcept>

#include "platform/process.h"

namespace orvane::test {

StartedEngine::StartedEngine() {
  auto child = platform::spawn_process({.program = platform::node_runtime_file_name(),
                                        .arguments = {"orvane-engine.mjs"},
                                        .working_directory = fixture_.dir()});
  if (!child) throw std::runtime_error("cannot start the fixture Engine: " + child.error().describe());
  pid_ = child->pid();
  if (!fixture_.wait_for("ready", 1)) {
    // The destructor does not run when a constructor throws, so the process tree has to be killed
    // here.
    platform::kill_process_tree(pid_);
    throw std::runtime_error("the fixture Engine did not get ready");
  }
}

StartedEngine::~StartedEngine() { platform::kill_process_tree(pid_); }

std::size_t StartedEngine::requests_for(const std::string& path) const {
  std::size_t count = 0;
  for (const auto& event : fixture_.events("request"))
    if (event.path == path) ++count;
  return count;
}

}  // namespace orvane::test
