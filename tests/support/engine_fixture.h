// A test with a loopback port of its own and, once it asks for one, a fixture
// Engine on that port: tests built on it run side by side with any others.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine_context.h"
#include "support/fixture_engine.h"
#include "support/reserved_port.h"

namespace orvane::test {

class EngineFixture : public testing::Test {
 protected:
  // Puts a fixture Engine with these `launches` (and `update` script, see
  // FixtureEngine) on the test's port for the rest of the test. Its directory
  // outlives the test body, so that whatever still runs at TearDown finds it in place.
  FixtureEngine& use_engine(const std::string& launches, const std::optional<std::string>& update = std::nullopt);

  // The context that points the Shell at the test's port, at its fixture
  // Engine once there is one (before that, at no Engine at all), and at `clock`.
  EngineContext context(platform::Clock& clock) const;

  std::uint16_t port() const { return port_.port(); }

 private:
  ReservedPort port_;
  std::optional<FixtureEngine> engine_;
};

}  // namespace orvane::test
