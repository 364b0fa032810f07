// How the supervised Engine ended, and whether anyone asked for it.
#pragma once

#include <optional>

namespace orvane {

inline constexpr int EXIT_CODE_UPDATE = 95;
inline constexpr int EXIT_CODE_RESTART = 99;

// How the watched Engine ended.
struct EngineEnd {
  // Its exit code; none for an adopted Engine on a system that tells it only to the parent.
  std::optional<int> code;
  // True when the Shell did not start it.
  bool adopted = false;
  // True when the Shell itself ended it: a stop, a restart, or the start's clean-up.
  bool requested = false;
};

// True when the Engine ended in a way nobody asked for: not by the Shell, and
// not by the Engine asking for an update (95) or a restart (99). An unknown
// code counts: the Engine is down, and nothing here will bring it back.
bool ended_unasked(const EngineEnd& end);

}  // namespace orvane
