// orvane-keeper RECORD_DIR EXECUTABLE ARGV0 [ARGUMENT...]
//
// Starts EXECUTABLE with ARGV0 and the arguments, waits for it and records
// how it ended in RECORD_DIR, then exits with the same code. Only a parent
// learns how its child ended; the keeper is that parent, and it outlives the
// Shell that started it, so that a later Shell, which finds the process
// running, still learns its exit code.
//
// The process is started as the Shell starts any Engine: in a session of its
// own, with our working directory, environment and standard streams, no other
// descriptor, an empty signal mask and default signal handling. The keeper
// itself stays out of that session and its process group, so that what ends
// the process there leaves the keeper to record it.
//
// It reports on descriptor 3 what it started, and then holds nothing of its
// caller's: its streams go to /dev/null and its working directory to "/".
// Written against the C library alone, so that it costs next to nothing for
// as long as the process runs.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/posix/keeper/end_record.h"

namespace {

using namespace orvane::platform::posix::end_record;

// Hang-ups and terminal or session-wide signals are the process's to act on;
// the keeper waits on for its end. SIGKILL alone ends it early.
void ignore_stray_signals() {
  static const int numbers[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2};
  for (const int number : numbers) signal(number, SIG_IGN);
}

// Undoes for the process what the keeper changed for itself, and more: the
// signals it ignores, and a mask or dispositions inherited from the Shell.
int prepare(posix_spawnattr_t& attributes, posix_spawn_file_actions_t& actions) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  if (const int error = posix_spawnattr_setsigmask(&attributes, &none)) return error;
  if (const int error = posix_spawnattr_setsigdefault(&attributes, &all)) return error;
  const short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID;
  if (const int error = posix_spawnattr_setflags(&attributes, flags)) return error;
  return posix_spawn_file_actions_addclosefrom_np(&actions, REPORT_FD);
}

// Starts the process; 0, or the error number that prevented it.
int start(char* executable, char** argv, pid_t& pid) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawnattr_init(&attributes)) return error;
  int error = posix_spawn_file_actions_init(&actions);
  if (error == 0) {
    error = prepare(attributes, actions);
    if (error == 0) error = posix_spawn(&pid, executable, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  posix_spawnattr_destroy(&attributes);
  return error;
}

void report(const char* text) {
  const size_t length = strlen(text);
  (void)!write(REPORT_FD, text, length);
  close(REPORT_FD);
}

// Lets go of the caller's terminal, pipes and directory: the process has its own copies.
void let_go_of_caller() {
  (void)!chdir("/");
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  if (null > 2) close(null);
}

// Its exit code, or 128+N when signal N ended it, as shells tell it.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR) return 255;
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void record(const char* directory_path, pid_t pid, unsigned long long start_time, int code) {
  const int directory = open_directory(directory_path, true);
  if (directory < 0) return;
  char name[NAME_SIZE];
  record_name(name, pid, start_time);
  (void)write_record(directory, name, code);
  close(directory);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    report("error 22\n");  // EINVAL: nothing to start
    return 127;
  }
  ignore_stray_signals();
  pid_t pid = 0;
  if (const int error = start(argv[2], argv + 3, pid)) {
    char text[32];
    snprintf(text, sizeof text, "error %d\n", error);
    report(text);
    return 127;
  }
  // Read before the process can end and be reaped: until then the id is its.
  ProcessStart started;
  (void)read_start(pid, started);
  char text[64];
  snprintf(text, sizeof text, "%d %llu\n", static_cast<int>(pid), started.start_time);
  report(text);
  let_go_of_caller();
  const int code = wait_for(pid);
  record(argv[1], pid, started.start_time, code);
  return code;
}
