// The Shell's lines on standard error that several end-to-end tests look
// for, whole or by their start; a line only one test looks for stays in its
// file. Strings, as the tests join them with pids and exit codes.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::test {

inline const std::string SPAWN_LINE = "[shell] engine spawned pid=";
inline const std::string REUSE_LINE = "[shell] port 9876 already in use, reuse running engine (no spawn)";
inline const std::string RESTART_LINE = "[shell] exit 99 -> restart engine";
inline const std::string QUIT_LINE = "[shell] quit -> 关闭界面，引擎后台常驻(不 kill)";
inline const std::string EXIT_LINE = "[shell] engine exited code=";
inline const std::string STARTED_LINE = "[svc] start: 已拉起引擎";
inline const std::string STOP_KILL_LINE = "[svc] stop: kill";
inline const std::string COMMIT_LINE = "[update] apply-update --commit 成功";

// The pid that a spawn line (one starting with SPAWN_LINE) names.
inline std::uint32_t spawned_pid(const std::string& line) {
  return static_cast<std::uint32_t>(std::stoul(line.substr(SPAWN_LINE.size())));
}

// The monitor's line for an Engine's end with `code`.
inline std::string exit_line(int code) { return EXIT_LINE + std::to_string(code); }

// The stop's line as it kills the Engine the Shell launched, `pid`.
inline std::string managed_kill_line(std::uint32_t pid) {
  return STOP_KILL_LINE + " 托管引擎进程树 pid=" + std::to_string(pid);
}

// The start's line as it clears `pid`, an Engine of ours that holds the port without answering.
inline std::string cleanup_line(std::uint32_t pid) {
  return "[svc] start: 端口 9876 被 pid=" + std::to_string(pid) + " 占用但不健康，先清理";
}

}  // namespace orvane::test
