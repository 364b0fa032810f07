// One update swap at a time for an Engine directory, whichever Shell runs it.
#pragma once

#include <optional>

#include "engine/engine_paths.h"
#include "platform/named_lock.h"

namespace orvane {

inline constexpr const char* UPDATE_LOCK_WAIT_LINE = "[update] 另一个 Shell 正在换装此引擎，等待其结束";

// Holds the update lock of `paths`' Engine directory, waiting without a time
// limit (and saying so) while another Shell swaps it. Nothing when the lock
// cannot be had at all (one line says why): the caller goes on without it, as
// a Shell alone would.
std::optional<platform::NamedLock> lock_updates(const EnginePaths& paths);

}  // namespace orvane
