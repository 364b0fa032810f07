/*
 * Prepares Engine directories on disk and reads them back as maps from relative path to content.
 * Staging runs either the broken-update script or a live scratch Engine that is sent an update
 * request; both then read the result through staged_version and give an empty tree on failure. The
 * process queries meet in runs_script_from, which ties a pid to a directory by its working
 * directory and to a script by its command line.
 */
#include "support/engine_dir_state.h"

#include <algorithm>

#include "engine/probes.h"
#include "platform/posix/proc.h"
#include "platform/posix/program_search.h"
#include "platform/process.h"
#include "support/http.h"
#include "support/line_process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "update/update_swap.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

const fs::path BROKEN_UPDATE_STAGER = fs::path(ORVANE_SOURCE_DIR) / "tests/fixtures/stage-broken-update.mjs";
constexpr const char* STAGED = ".staged";
constexpr const char* MANIFEST = ".complete.json";
constexpr const char* UPDATE_LOCK = ".update.lock";

// Runs node with `arguments` and the environment changes to its end; gives its wait status.
std::optional<int> run_node(std::vector<std::string> arguments, std::vector<std::string> env_changes = {}) {
  auto node = platform::posix::find_program(platform::node_runtime_file_name());
  if (!node) return std::nullopt;
  arguments.insert(arguments.begin(), node->string());
  LineProcess script(std::move(arguments), std::move(env_changes));
  return script.wait_for_exit(20s);
}

// The staged version in `dir` without the manifest that seals it.
Tree staged_version(const fs::path& dir) {
  if (!fs::is_directory(dir / STAGED)) return {};
  // Keys are relative to the staging directory itself, so this tree can be compared directly with
  // version_in of an Engine directory.
  auto tree = snapshot(dir / STAGED);
  tree.erase(MANIFEST);
  return tree;
}

// Tests each NUL-terminated argument by its file name, so a script matches with or without a
// leading path. For "node", NUL, "a/b.mjs", NUL, the first piece ends at 4, the next runs from 5
// to 12 and its file name is b.mjs. When no NUL is left, min turns npos into the size and the loop
// ends after that piece.
bool names_script(const std::string& command_line, const std::string& script) {
  std::size_t start = 0;
  while (start < command_line.size()) {
    const auto end = std::min(command_line.find('\0', start), command_line.size());
    if (fs::path(command_line.substr(start, end - start)).filename() == script) return true;
    start = end + 1;
  }
  return false;
}

// Processes come and go while we look: whatever cannot be read is not one of them.
bool runs_script_from(pid_t pid, const fs::path& dir, const std::string& script) {
  const fs::path process = "/proc/" + std::to_string(pid);
  std::error_code gone;
  // The cwd link is compared as a directory, not as text, so another spelling of `dir` still
  // matches. An error makes the whole test false before cmdline is read.
  return fs::equivalent(process / "cwd", dir, gone) && !gone && names_script(read_file(process / "cmdline"), script);
}

}  // namespace

fs::path copy_reference_engine(const fs::path& into) {
  const fs::path engine = into / "engine";
  fs::create_directories(engine);
  // Only top-level names are checked for the dot; hidden entries deeper down are copied with their
  // directory.
  for (const auto& entry : fs::directory_iterator(REFERENCE_ENGINE))
    if (!entry.path().filename().string().starts_with("."))
      fs::copy(entry.path(), engine / entry.path().filename(), fs::copy_options::recursive);
  return engine;
}

Tree snapshot(const fs::path& dir) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const auto relative = fs::relative(entry.path(), dir).generic_string();
    // The whole relative path is compared, so only a lock directly under `dir` is left out.
    if (relative == UPDATE_LOCK) continue;
    tree[relative] = entry.is_directory() ? "<dir>" : read_file(entry.path());
  }
  return tree;
}

Tree version_in(const fs::path& dir) {
  auto tree = snapshot(dir);
  // Keys are whole relative paths, so everything below a hidden top-level directory goes too:
  // ".staged/x" is dropped, while "a/.b" stays.
  std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with("."); });
  return tree;
}

bool update_pending(const fs::path& dir) { return fs::exists(dir / PENDING_UPDATE_MARKER); }

Tree stage_broken_update(const fs::path& dir) {
  // An empty optional is also unequal to 0, so a run that gives no status counts as a failure.
  if (run_node({BROKEN_UPDATE_STAGER.string(), dir.string()}) != 0) return {};
  return staged_version(dir);
}

Tree next_reference_version() {
  const TempDir scratch;
  const fs::path dir = copy_reference_engine(scratch.path());
  auto engine = platform::spawn_process(
      {.program = platform::node_runtime_file_name(), .arguments = {"orvane-engine.mjs"}, .working_directory = dir});
  if (!engine) return {};
  const bool served = wait_until([&] { return serving_from(dir); });
  // Asked to update, the Engine stages its next version and exits with 95.
  if (served) http_exchange(ENGINE_PORT, http_request("POST", "/api/update"));
  const bool exited = wait_until([&] { return engine->try_exit_code().has_value(); });
  // An Engine left running would keep the fixed port from whatever uses it next.
  if (!exited) platform::kill_process_tree(engine->pid());
  return served && exited ? staged_version(dir) : Tree{};
}

std::optional<int> run_apply_killed_after(const fs::path& dir, int step) {
  return run_node({(dir / "apply-update.mjs").string(), "--apply"},
                  {"ORVANE_UPDATE_CRASH_AFTER=" + std::to_string(step)});
}

std::vector<pid_t> processes_running(const fs::path& dir, const std::string& script) {
  auto found = platform::posix::list_process_ids();
  std::erase_if(found, [&](pid_t pid) { return !runs_script_from(pid, dir, script); });
  return found;
}

bool serving_from(const fs::path& dir) {
  const auto owner = port_owner_pid();
  // The health probe alone cannot tell which directory the answering Engine runs from, so the
  // port's owner is matched first.
  return owner && runs_script_from(static_cast<pid_t>(*owner), dir, "orvane-engine.mjs") && engine_healthy();
}

}  // namespace orvane::test
