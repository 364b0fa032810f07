// Starting a process as spawn_process does, shared by spawn_process and spawn_kept_process.
#pragma once

#include "platform/error.h"
#include "platform/process.h"
#include "platform/win32/spawn.h"

namespace orvane::platform::win32 {

// Finds and starts `launch`'s program with our standard handles, in the job
// of its group when it names one; its handles, or why it failed (operation
// "spawn {program}").
Result<SpawnedProcess> spawn_in_group(const LaunchSpec& launch);

}  // namespace orvane::platform::win32
