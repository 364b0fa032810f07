#include <windows.h>

#include "platform/process.h"
#include "platform/win32/job_object.h"
#include "platform/win32/unique_handle.h"

namespace orvane::platform {
namespace {

// Only a process that we can see and that is outside the job needs its tree
// killed besides: one that could not join when it started. The full query
// right, as not every implementation answers IsProcessInJob with the limited one.
bool outside_job(std::uint32_t pid, HANDLE job) {
  const win32::UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
  return process.valid() && !win32::in_job(process.get(), job);
}

}  // namespace

// The job ends the whole group at once, orphans included, which taskkill /T
// cannot: it finds descendants by their parent's id, and the parent of an
// orphan is gone. Without a job (another system launched it, or the job was
// refused), the tree is what is left to kill.
void kill_process_group(std::uint32_t pid, const std::string& group) {
  if (!may_kill_process(pid)) return;
  const win32::UniqueHandle job = group.empty() ? win32::UniqueHandle() : win32::open_job(group);
  // A job that holds us too would end us with the others.
  if (!job.valid() || win32::in_job(::GetCurrentProcess(), job.get())) {
    kill_process_tree(pid);
    return;
  }
  const bool outside = outside_job(pid, job.get());
  win32::end_job(job.get());
  if (outside) kill_process_tree(pid);
}

// Pid 0 is the idle process; "/T" on ourselves would end us too.
bool may_kill_process(std::uint32_t pid) { return pid != 0 && pid != ::GetCurrentProcessId(); }

}  // namespace orvane::platform
