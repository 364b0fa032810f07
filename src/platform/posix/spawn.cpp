#include "platform/posix/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/posix/own_environment.h"
#include "platform/posix/program_search.h"
#include "platform/posix/system_error.h"

namespace orvane::platform::posix {
namespace {

struct Attributes {
  Attributes() { error = posix_spawnattr_init(&value); }
  ~Attributes() {
    if (error == 0) posix_spawnattr_destroy(&value);
  }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  posix_spawnattr_t value;
  int error;
};

struct FileActions {
  FileActions() { error = posix_spawn_file_actions_init(&value); }
  ~FileActions() {
    if (error == 0) posix_spawn_file_actions_destroy(&value);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t value;
  int error;
};

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// C strings would silently cut such values short and run something else.
bool has_embedded_nul(const SpawnRequest& request) {
  if (has_nul(request.program) || has_nul(request.executable.native()) || has_nul(request.working_directory.native()))
    return true;
  for (const auto& argument : request.arguments)
    if (has_nul(argument)) return true;
  return false;
}

// Threads of GUI libraries block signals and some libraries ignore SIGPIPE;
// both would be inherited across exec, so the child starts from a clean slate.
int configure(Attributes& attributes, bool new_session) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (new_session) flags |= POSIX_SPAWN_SETSID;
  if (const int error = posix_spawnattr_setsigmask(&attributes.value, &none)) return error;
  if (const int error = posix_spawnattr_setsigdefault(&attributes.value, &all)) return error;
  return posix_spawnattr_setflags(&attributes.value, flags);
}

int redirect_streams(FileActions& actions, int standard_output) {
  // dup2 comes first: with our own standard streams closed the pipe may itself
  // be fd 0 or 2, and opening /dev/null there first would close it.
  auto* value = &actions.value;
  if (const int error = posix_spawn_file_actions_adddup2(value, standard_output, 1)) return error;
  if (const int error = posix_spawn_file_actions_addopen(value, 0, "/dev/null", O_RDONLY, 0)) return error;
  return posix_spawn_file_actions_addopen(value, 2, "/dev/null", O_WRONLY, 0);
}

int configure(FileActions& actions, const SpawnRequest& request) {
  if (request.standard_output >= 0) {
    if (const int error = redirect_streams(actions, request.standard_output)) return error;
  }
  if (!request.working_directory.empty()) {
    const char* directory = request.working_directory.c_str();
    if (const int error = posix_spawn_file_actions_addchdir_np(&actions.value, directory)) return error;
  }
  if (request.report >= 0) {
    if (const int error = posix_spawn_file_actions_adddup2(&actions.value, request.report, 3)) return error;
  }
  // Only 0-2 (and the report) are inherited: any other descriptor of ours (a
  // listening socket, a lock file) would otherwise stay open for as long as the child lives.
  return posix_spawn_file_actions_addclosefrom_np(&actions.value, request.report >= 0 ? 4 : 3);
}

// A missing working directory would otherwise show as the same ENOENT as a missing program.
std::optional<SystemError> check_working_directory(const SpawnRequest& request) {
  if (request.working_directory.empty()) return std::nullopt;
  struct stat info {};
  const auto operation = [&] { return "spawn " + request.program + " in " + request.working_directory.native(); };
  if (::stat(request.working_directory.c_str(), &info) != 0) {
    const int code = errno;
    return system_error(operation(), code);
  }
  if (!S_ISDIR(info.st_mode)) return system_error(operation(), ENOTDIR);
  return std::nullopt;
}

std::vector<char*> argument_vector(const SpawnRequest& request) {
  std::vector<char*> argv;
  argv.reserve(request.arguments.size() + 2);
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const auto& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

Result<Pipe> open_pipe(const std::string& program) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    const int code = errno;
    return system_error("create a pipe for " + program, code);
  }
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

Result<SpawnRequest> launch_request(const LaunchSpec& launch) {
  auto executable = find_program(launch.program);
  if (!executable) return executable.error();
  SpawnRequest request;
  request.executable = std::move(*executable);
  request.program = launch.program.native();
  request.arguments = launch.arguments;
  request.working_directory = launch.working_directory;
  request.new_session = true;
  return request;
}

std::optional<SystemError> check_request(const SpawnRequest& request) {
  if (has_embedded_nul(request))
    return SystemError{"spawn " + request.program, EINVAL,
                       "the program, an argument or the directory contains a NUL character"};
  return check_working_directory(request);
}

Result<pid_t> spawn(const SpawnRequest& request) {
  const std::string operation = "spawn " + request.program;
  if (auto error = check_request(request)) return *error;
  Attributes attributes;
  FileActions actions;
  int error = attributes.error ? attributes.error : actions.error;
  if (error == 0) error = configure(attributes, request.new_session);
  if (error == 0) error = configure(actions, request);
  if (error != 0) return system_error(operation, error);
  auto argv = argument_vector(request);
  auto envp = child_environment();
  pid_t pid = 0;
  // posix_spawn reports the exec failure itself (ENOENT, EACCES, ENOEXEC), not a child that exits 127.
  error = posix_spawn(&pid, request.executable.c_str(), &actions.value, &attributes.value, argv.data(), envp.data());
  if (error != 0) return system_error(operation, error);
  return pid;
}

}  // namespace orvane::platform::posix
