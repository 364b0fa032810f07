#include "platform/win32/job_object.h"

#include <optional>

#include "platform/win32/text.h"

namespace orvane::platform::win32 {
namespace {

// The same bound as the tree kill's wait for its root.
constexpr DWORD GONE_LIMIT_MS = 5000;
// Ended processes report this code, as after taskkill /F.
constexpr UINT KILLED_EXIT_CODE = 1;

// "Local\": the namespace of our logon session, where a later Shell of the
// same user finds the job again.
std::optional<std::wstring> job_name(const std::string& group) {
  auto name = widen("Local\\" + group);
  if (!name || name->find(L'\0') != std::wstring::npos) return std::nullopt;
  return name;
}

std::optional<DWORD> active_processes(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr))
    return std::nullopt;
  return accounting.ActiveProcesses;
}

}  // namespace

// A job's name lasts only as long as some handle to the job is open, and the
// processes in it hold none of their own. So the process gets a handle too
// (inheritable, so that the processes it starts keep the name alive after
// it), or a later Shell could not find the job once we have gone. The handle
// can only query the job: the processes gain no power over one another.
bool join_job(const std::string& group, HANDLE process) {
  const auto name = job_name(group);
  if (!name) return false;
  const UniqueHandle job(::CreateJobObjectW(nullptr, name->c_str()));
  if (!job.valid() || !::AssignProcessToJobObject(job.get(), process)) return false;
  HANDLE kept = nullptr;
  return ::DuplicateHandle(::GetCurrentProcess(), job.get(), process, &kept, JOB_OBJECT_QUERY, TRUE, 0);
}

UniqueHandle open_job(const std::string& group) {
  const auto name = job_name(group);
  if (!name) return UniqueHandle();
  return UniqueHandle(::OpenJobObjectW(JOB_OBJECT_TERMINATE | JOB_OBJECT_QUERY, FALSE, name->c_str()));
}

bool in_job(HANDLE process, HANDLE job) {
  BOOL member = FALSE;
  return ::IsProcessInJob(process, job, &member) && member;
}

void end_job(HANDLE job) {
  if (!::TerminateJobObject(job, KILLED_EXIT_CODE)) return;
  const ULONGLONG give_up = ::GetTickCount64() + GONE_LIMIT_MS;
  while (active_processes(job).value_or(0) > 0 && ::GetTickCount64() < give_up) ::Sleep(1);
}

}  // namespace orvane::platform::win32
