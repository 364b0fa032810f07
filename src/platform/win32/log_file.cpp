// The log file on Windows: a handle with FILE_APPEND_DATA and no
// FILE_WRITE_DATA, so that the system puts each write whole at the file's
// end, whoever else (another Shell, an Engine that inherited it as its
// output) writes to it meanwhile.
#include "platform/log_file.h"

#include <windows.h>

#include <atomic>

#include "platform/environment.h"
#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"

namespace orvane::platform {

struct LogFile::Native {
  win32::UniqueHandle file;
  std::string path;
};

LogFile::LogFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
LogFile::LogFile(LogFile&&) noexcept = default;
LogFile& LogFile::operator=(LogFile&&) noexcept = default;
LogFile::~LogFile() = default;

namespace {

std::atomic<bool> standing_in_for_error{false};

// No handle at all, as a program without a console started from Explorer
// has, or one that is not valid (any longer).
bool goes_nowhere(HANDLE stream) {
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return true;
  ::SetLastError(ERROR_SUCCESS);
  return ::GetFileType(stream) == FILE_TYPE_UNKNOWN && ::GetLastError() != ERROR_SUCCESS;
}

bool same_file(HANDLE first, HANDLE second) {
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  return !goes_nowhere(second) && ::GetFileInformationByHandle(first, &one) &&
         ::GetFileInformationByHandle(second, &other) && one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Each missing folder gets the default security, its parent's: under
// %LOCALAPPDATA%, the user's alone. A drive or share needs no making.
DWORD make_directories(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  for (const auto& part : directory) {
    partial /= part;
    if (!partial.has_relative_path() || ::CreateDirectoryW(partial.c_str(), nullptr)) continue;
    const DWORD code = ::GetLastError();
    if (!is_folder(partial)) return code;
  }
  return ERROR_SUCCESS;
}

// Shared for deleting too, so that a later Shell can rename the file while
// this one, or an Engine that inherited it, still writes to it.
win32::UniqueHandle open_for_appending(const std::filesystem::path& path) {
  constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  return win32::UniqueHandle(::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, SHARE_ALL, nullptr,
                                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

StandardStreams silent_standard_streams() {
  return {.output = goes_nowhere(::GetStdHandle(STD_OUTPUT_HANDLE)),
          .error = goes_nowhere(::GetStdHandle(STD_ERROR_HANDLE))};
}

bool log_file_stands_in_for_standard_error() { return standing_in_for_error; }

std::optional<SystemError> LogFile::append(std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(native_->file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      const DWORD code = ::GetLastError();
      return win32::system_error("write " + native_->path, code);
    }
    text.remove_prefix(written);
  }
  return std::nullopt;
}

void LogFile::stand_in_for(StandardStreams streams) {
  if (!streams.output && !streams.error) return;
  // A copy of our handle, never closed: it is the stream our children inherit from now on.
  HANDLE stream = nullptr;
  const HANDLE self = ::GetCurrentProcess();
  if (!::DuplicateHandle(self, native_->file.get(), self, &stream, 0, FALSE, DUPLICATE_SAME_ACCESS)) return;
  if (streams.output) ::SetStdHandle(STD_OUTPUT_HANDLE, stream);
  if (streams.error && ::SetStdHandle(STD_ERROR_HANDLE, stream)) standing_in_for_error = true;
}

bool LogFile::is_standard_error() const { return same_file(native_->file.get(), ::GetStdHandle(STD_ERROR_HANDLE)); }

Result<LogFile> open_log_file(const std::filesystem::path& path) {
  const std::string operation = "open " + path_text(path);
  if (const DWORD code = make_directories(path.parent_path()); code != ERROR_SUCCESS)
    return win32::system_error(operation, code);
  auto file = open_for_appending(path);
  if (!file.valid()) {
    const DWORD code = ::GetLastError();
    return win32::system_error(operation, code);
  }
  auto native = std::make_unique<LogFile::Native>();
  native->file = std::move(file);
  native->path = path_text(path);
  return LogFile(std::move(native));
}

}  // namespace orvane::platform
