// The named job objects that hold groups of processes that must end together.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"

namespace orvane::platform::win32 {

// Puts `process`, started suspended, into the job of `group` ("Local\" +
// group, created when missing, opened when it exists, never killing on
// close); false when the system refuses.
bool join_job(const std::string& group, HANDLE process);

// The job of `group`, able to end and count its processes; an invalid handle when there is none.
UniqueHandle open_job(const std::string& group);

// True when `process` belongs to `job` (directly or through a job nested in it).
bool in_job(HANDLE process, HANDLE job);

// Ends every process of `job` and returns once none is left (or after a bound).
void end_job(HANDLE job);

}  // namespace orvane::platform::win32
