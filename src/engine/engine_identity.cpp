#include "engine/engine_identity.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/printable_text.h"
#include "platform/process.h"
#include "platform/program_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Linux's mark on a program file or directory removed or replaced since the
// process started there. An Engine whose runtime was upgraded under it still
// holds our port, and only we can end it.
constexpr std::string_view DELETED_MARK = " (deleted)";

// Windows' spelling variants made one: '/' for '\', lower case for ASCII
// letters. Other letters keep their case: a path typed in another case there
// is taken for another file, which spares a process rather than killing it.
char windows_folded(char c) {
  if (c == '\\') return '/';
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// One spelling per file, so that equal texts name the same file.
std::string comparable_text(std::string text, const FileNaming& naming) {
  if (text.ends_with(DELETED_MARK)) text.resize(text.size() - DELETED_MARK.size());
  if (naming.windows) std::ranges::transform(text, text.begin(), windows_folded);
  return text;
}

std::string comparable(const fs::path& path, const FileNaming& naming) {
  return comparable_text(platform::path_text(path), naming);
}

// The runtime's own file: another file, under the runtime's name or not, may
// be any program, or another runtime that our launch would not run.
bool runs_runtime(const fs::path& executable, const EngineSignature& engine) {
  return engine.runtime && comparable(executable, engine.naming) == comparable(*engine.runtime, engine.naming);
}

// Our launch adds no runtime option and nothing after the script, and names
// the script as it is named in the Engine directory.
bool started_as_engine(const std::vector<std::string>& arguments) { return arguments == ENGINE_ARGUMENTS; }

// With the script named relative to it, the working directory says whose
// Engine runs. Windows does not tell it: there the runtime, which an install
// keeps beside its Engine directory, has to stand for it. Anywhere else, one
// that cannot be read may be any directory.
bool works_in_engine_dir(const std::optional<fs::path>& working_directory, const EngineSignature& engine) {
  if (!working_directory) return engine.naming.windows;
  return comparable(*working_directory, engine.naming) == comparable(engine.engine_dir, engine.naming);
}

std::optional<fs::path> canonical_path(const fs::path& path) {
  std::error_code error;
  auto result = fs::canonical(path, error);
  if (error) return std::nullopt;
  return result;
}

// A bare name is what the launch's search finds for it; links resolved, as
// the system names a process's program by the file it runs.
std::optional<fs::path> runtime_file(const fs::path& node) {
  auto file = platform::program_file(node);
  return file ? canonical_path(*file) : std::nullopt;
}

// FNV-1a, 64 bits: a fixed function of the text, so that a later Shell (a
// later version too) finds the group that an earlier one started.
std::uint64_t text_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hex_digits(std::uint64_t value) {
  std::string digits(16, '0');
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, value >>= 4)
    *digit = "0123456789abcdef"[value & 0xF];
  return digits;
}

}  // namespace

FileNaming host_file_naming() {
  // Windows is where paths are written with '\'; its file names ignore case.
  return {fs::path::preferred_separator == '\\'};
}

bool is_engine_identity(const std::optional<platform::ProcessIdentity>& identity, const EngineSignature& engine) {
  return identity && runs_runtime(identity->executable, engine) && started_as_engine(identity->arguments) &&
         works_in_engine_dir(identity->working_directory, engine);
}

std::optional<EngineSignature> engine_signature(const EnginePaths& paths) {
  auto engine_dir = canonical_path(paths.engine_dir);
  if (!engine_dir) return std::nullopt;
  return EngineSignature{runtime_file(paths.node), std::move(*engine_dir), host_file_naming()};
}

bool is_our_engine(const EngineContext& context, std::uint32_t pid) {
  const auto paths = resolve_paths(context);
  if (!paths) return false;
  const auto engine = engine_signature(*paths);
  return engine && is_engine_identity(platform::process_identity(pid), *engine);
}

std::string engine_group_name(const fs::path& engine_dir, const FileNaming& naming) {
  return "orvane-engine-" + hex_digits(text_hash(comparable(engine_dir, naming)));
}

std::string engine_group(const EnginePaths& paths) {
  return engine_group_name(canonical_path(paths.engine_dir).value_or(paths.engine_dir));
}

std::string describe_process(std::uint32_t pid, const std::optional<platform::ProcessIdentity>& identity) {
  // One line whatever a program file is called.
  const std::string program = identity ? platform::printable_text(platform::path_log_text(identity->executable)) : "?";
  return "pid=" + std::to_string(pid) + " program=" + program;
}

std::string describe_process(std::uint32_t pid) { return describe_process(pid, platform::process_identity(pid)); }

}  // namespace orvane
