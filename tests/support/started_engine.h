// The fixture Engine started by a test itself, with no Shell around it: it
// serves its page on 127.0.0.1:9876 and logs every request in events.log.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixture_engine.h"

namespace orvane::test {

class StartedEngine {
 public:
  // Starts a healthy fixture Engine and waits until it listens; throws when it does not.
  StartedEngine();
  // Kills the Engine and everything it started.
  ~StartedEngine();
  StartedEngine(const StartedEngine&) = delete;
  StartedEngine& operator=(const StartedEngine&) = delete;

  // How many requests for `path` the Engine has logged.
  std::size_t requests_for(const std::string& path) const;

 private:
  FixtureEngine fixture_{R"([{"reply":"healthy"}])"};
  std::uint32_t pid_ = 0;
};

}  // namespace orvane::test
