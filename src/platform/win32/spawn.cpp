#include "platform/win32/spawn.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/environment.h"
#include "platform/win32/system_error.h"
#include "platform/win32/text.h"
#include "platform/windows_command_line.h"

namespace orvane::platform::win32 {
namespace {

constexpr std::size_t MAX_COMMAND_LINE = 32767;  // UTF-16 units, the terminating NUL included

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }
bool has_nul(std::wstring_view text) { return text.find(L'\0') != std::wstring_view::npos; }

// A command line cannot carry a NUL: it would end the argument, or the path, early.
bool has_embedded_nul(const SpawnRequest& request) {
  if (has_nul(request.program.native()) || has_nul(request.executable.native())) return true;
  if (has_nul(request.working_directory.native())) return true;
  return std::any_of(request.arguments.begin(), request.arguments.end(),
                     [](const std::string& argument) { return has_nul(argument); });
}

// Inheritable copies of the standard handles. Copies, so that our own
// handles never become inheritable for other code's CreateProcess calls.
class InheritedHandles {
 public:
  explicit InheritedHandles(const std::array<HANDLE, 3>& standard) {
    for (std::size_t slot = 0; slot < standard.size(); ++slot) {
      const HANDLE original = standard[slot];
      const auto same = std::find(standard.begin(), standard.begin() + slot, original);
      if (same != standard.begin() + slot)
        child_[slot] = child_[same - standard.begin()];  // stdout and stderr are often one handle
      else
        child_[slot] = inheritable_copy(original);
    }
  }

  const std::array<HANDLE, 3>& child_handles() const { return child_; }
  // Each copy once: the list must not name a handle twice.
  std::vector<HANDLE> distinct() const {
    std::vector<HANDLE> handles;
    for (const auto& copy : copies_) handles.push_back(copy.get());
    return handles;
  }

 private:
  HANDLE inheritable_copy(HANDLE original) {
    if (original == nullptr || original == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    // A handle that cannot be copied (closed meanwhile) leaves the child without that stream.
    if (!::DuplicateHandle(self, original, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return nullptr;
    copies_.emplace_back(copy);
    return copy;
  }

  std::array<HANDLE, 3> child_{};
  std::vector<UniqueHandle> copies_;
};

// The list that limits inheritance to the named handles: without it, every
// inheritable handle of the process (a pipe that another thread is about to
// read to its end) would go to the child and could stay open as long as it lives.
class HandleList {
 public:
  explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = attributes();
    ready_ = ::InitializeProcThreadAttributeList(list, 1, 0, &size) &&
             ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr);
    if (!ready_) error_ = ::GetLastError();
  }
  ~HandleList() {
    if (ready_) ::DeleteProcThreadAttributeList(attributes());
  }
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;

  bool ready() const { return ready_; }
  DWORD error() const { return error_; }
  LPPROC_THREAD_ATTRIBUTE_LIST attributes() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

 private:
  std::vector<HANDLE> handles_;  // the list points into this; it must outlive CreateProcessW
  std::vector<unsigned char> storage_;
  bool ready_ = false;
  DWORD error_ = ERROR_SUCCESS;
};

Result<std::wstring> command_line(const SpawnRequest& request, const std::string& operation) {
  const std::string line = windows_command_line(path_text(request.program), request.arguments);
  auto wide = widen(line);
  if (!wide) return system_error(operation, ERROR_NO_UNICODE_TRANSLATION);
  // The system's own limit, checked here because not every implementation
  // refuses a longer line: some cut it short, and the child gets other arguments.
  if (wide->size() >= MAX_COMMAND_LINE) return system_error(operation, ERROR_FILENAME_EXCED_RANGE);
  return std::move(*wide);
}

// Standard handles go to the child only through the list, when there are any.
STARTUPINFOEXW startup_info(const InheritedHandles& inherited, HandleList* list) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  if (list == nullptr) return startup;
  startup.lpAttributeList = list->attributes();
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = inherited.child_handles()[0];
  startup.StartupInfo.hStdOutput = inherited.child_handles()[1];
  startup.StartupInfo.hStdError = inherited.child_handles()[2];
  return startup;
}

Result<SpawnedProcess> create_process(const SpawnRequest& request, std::wstring& line, const std::string& operation) {
  const InheritedHandles inherited(request.standard_handles);
  std::optional<HandleList> list;
  if (const auto handles = inherited.distinct(); !handles.empty()) {
    list.emplace(handles);
    if (!list->ready()) return system_error(operation, list->error());
  }
  STARTUPINFOEXW startup = startup_info(inherited, list ? &*list : nullptr);
  // CREATE_NO_WINDOW: a console program runs in a console of its own that is
  // never shown, so no window flashes up and Ctrl-C in a console of ours does
  // not reach it. Our environment block is inherited as it is, so there is
  // no block of our own to mark with CREATE_UNICODE_ENVIRONMENT.
  const DWORD flags =
      CREATE_NO_WINDOW | (list ? EXTENDED_STARTUPINFO_PRESENT : 0) | (request.suspended ? CREATE_SUSPENDED : 0);
  const wchar_t* directory = request.working_directory.empty() ? nullptr : request.working_directory.c_str();
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(request.executable.c_str(), line.data(), nullptr, nullptr, list.has_value(), flags, nullptr,
                        directory, &startup.StartupInfo, &started)) {
    const DWORD code = ::GetLastError();
    return system_error(operation, code);
  }
  return SpawnedProcess{UniqueHandle(started.hProcess), UniqueHandle(started.hThread), started.dwProcessId};
}

}  // namespace

std::array<HANDLE, 3> our_standard_handles() {
  return {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE), ::GetStdHandle(STD_ERROR_HANDLE)};
}

Result<SpawnedProcess> spawn(const SpawnRequest& request) {
  const std::string operation = "spawn " + path_text(request.program);
  if (has_embedded_nul(request))
    return SystemError{operation, ERROR_INVALID_PARAMETER,
                       "the program, an argument or the directory contains a NUL character"};
  auto line = command_line(request, operation);
  if (!line) return line.error();
  return create_process(request, *line, operation);
}

}  // namespace orvane::platform::win32
