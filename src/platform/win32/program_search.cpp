#include "platform/win32/program_search.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/win32/environment_variable.h"
#include "platform/win32/system_error.h"

namespace orvane::platform::win32 {
namespace {

namespace fs = std::filesystem;

using DirectoryGetter = UINT(WINAPI*)(LPWSTR, UINT);

std::optional<fs::path> system_folder(DirectoryGetter get) {
  const UINT size = get(nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring buffer(size, L'\0');
  const UINT length = get(buffer.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  buffer.resize(length);
  return fs::path(std::move(buffer));
}

// Entries may be written in double quotes (to hold a ';'); those go.
std::wstring unquoted(std::wstring entry) {
  std::erase(entry, L'"');
  return entry;
}

void append_path_entries(std::vector<fs::path>& directories) {
  const std::wstring variable = environment_variable(L"PATH").value_or(L"");
  std::wstring_view entries = variable;
  while (!entries.empty()) {
    const auto separator = entries.find(L';');
    const fs::path entry = unquoted(std::wstring(entries.substr(0, separator)));
    // Relative entries (".", "bin", "\bin", "C:bin") name places that depend
    // on the current directory or drive, where anyone may have put a program.
    if (entry.is_absolute()) directories.push_back(entry);
    entries.remove_prefix(separator == std::wstring_view::npos ? entries.size() : separator + 1);
  }
}

// CreateProcessW's own order less the current directory: our directory, the
// system directory, the 16-bit system directory, the Windows directory, PATH.
std::vector<fs::path> search_directories() {
  std::vector<fs::path> directories;
  if (const auto own = executable_path()) directories.push_back(own->parent_path());
  if (const auto system = system_folder(::GetSystemDirectoryW)) directories.push_back(*system);
  if (const auto windows = system_folder(::GetWindowsDirectoryW)) {
    directories.push_back(*windows / L"System");
    directories.push_back(*windows);
  }
  append_path_entries(directories);
  return directories;
}

bool is_file(const fs::path& candidate) {
  const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool has_directory_part(const fs::path& program) { return program.has_root_name() || program.has_parent_path(); }

}  // namespace

Result<fs::path> find_program(const fs::path& program) {
  const std::string operation = "spawn " + path_text(program);
  if (has_directory_part(program)) {
    std::error_code error;
    auto absolute = fs::absolute(program, error);
    if (error) return system_error(operation, static_cast<DWORD>(error.value()));
    return absolute;
  }
  fs::path name = program;
  // As CreateProcessW does for a bare name: "node" means "node.exe".
  if (!name.empty() && !name.has_extension()) name += L".exe";
  if (!name.empty()) {
    for (const auto& directory : search_directories()) {
      auto candidate = directory / name;
      if (is_file(candidate)) return candidate;
    }
  }
  return system_error(operation, ERROR_FILE_NOT_FOUND);
}

}  // namespace orvane::platform::win32
