// Engine directories for the update and crash tests: copies of the reference
// Engine, what they hold, and which of their processes still run.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

// The repository's reference Engine, wherever the build lives.
inline const std::filesystem::path REFERENCE_ENGINE = std::filesystem::path(ORVANE_SOURCE_DIR) / "resources/engine";

// Relative path -> "<dir>" or the file's bytes, so that trees compare byte for byte.
using Tree = std::map<std::string, std::string>;

// Copies the reference Engine's version (never a swap's leftovers) into `into`/engine; gives that directory.
std::filesystem::path copy_reference_engine(const std::filesystem::path& into);

// Everything under `dir` but the update script's lock file, which stays once a run has made it.
Tree snapshot(const std::filesystem::path& dir);

// The version under `dir`: everything but the update script's own entries, whose names start with '.'.
Tree version_in(const std::filesystem::path& dir);

// Whether the pending-update marker is in `dir`.
bool update_pending(const std::filesystem::path& dir);

// Stages in `dir` a next version whose Engine never listens; gives that version's tree.
Tree stage_broken_update(const std::filesystem::path& dir);

// The version the reference Engine stages for itself when asked to update,
// found by letting a scratch copy of it do so on the Engine port.
Tree next_reference_version();

// Runs `--apply` of the update script in `dir`, killed right after its
// `step`th durable step by the script's own test hook; gives the wait status.
std::optional<int> run_apply_killed_after(const std::filesystem::path& dir, int step);

// The processes that run `script` (a file name) with `dir` as their working directory.
std::vector<pid_t> processes_running(const std::filesystem::path& dir, const std::string& script);

// Whether the Engine on the port is one that runs from `dir`, and answers healthy.
bool serving_from(const std::filesystem::path& dir);

}  // namespace orvane::test
