#include "platform/win32/spawn_in_group.h"

#include <windows.h>

#include "platform/environment.h"
#include "platform/win32/job_object.h"
#include "platform/win32/program_search.h"
#include "platform/win32/system_error.h"

namespace orvane::platform::win32 {
namespace {

// Joins the group's job before the process runs a single instruction, so that
// nothing it starts can be outside. A process that cannot join (its own job
// forbids it, say) still runs: kill_process_group then ends its tree instead.
std::optional<SystemError> start_in_group(const SpawnedProcess& started, const LaunchSpec& launch) {
  (void)join_job(launch.group, started.process.get());
  if (::ResumeThread(started.thread.get()) != static_cast<DWORD>(-1)) return std::nullopt;
  const DWORD code = ::GetLastError();
  ::TerminateProcess(started.process.get(), 1);  // would otherwise stay suspended for ever
  return system_error("spawn " + path_text(launch.program), code);
}

}  // namespace

Result<SpawnedProcess> spawn_in_group(const LaunchSpec& launch) {
  auto executable = find_program(launch.program);
  if (!executable) return executable.error();
  auto started = spawn({
      .executable = std::move(*executable),
      .program = launch.program,
      .arguments = launch.arguments,
      .working_directory = launch.working_directory,
      .standard_handles = our_standard_handles(),
      .suspended = !launch.group.empty(),
  });
  if (!started) return started.error();
  if (!launch.group.empty()) {
    if (auto error = start_in_group(*started, launch)) return *error;
  }
  return started;
}

}  // namespace orvane::platform::win32
