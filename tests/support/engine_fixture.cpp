/*
 * Gives each test at most one fixture engine on its reserved port, and contexts that find no
 * engine until one is added.
 */
#include "support/engine_fixture.h"

namespace orvane::test {

FixtureEngine& EngineFixture::use_engine(const std::string& launches, const std::optional<std::string>& update) {
  // A second call destroys the earlier engine, so references to it become invalid.
  return engine_.emplace(launches, update, port());
}

EngineContext EngineFixture::context(platform::Clock& clock) const {
  if (engine_) return engine_->context(clock);
  return {.port = port(), .search = [] { return PathSearchInputs{}; }, .clock = clock};
}

}  // namespace orvane::test
