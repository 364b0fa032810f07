#include "platform/posix/reaper.h"

#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <memory>

namespace orvane::platform::posix {
namespace {

// The thread only blocks in waitpid, so a small stack is plenty; a default
// 8 MiB reservation per released child would add up for long-lived children.
constexpr std::size_t REAPER_STACK_BYTES = 64 * 1024;

struct Reaping {
  pid_t pid;
  std::function<void()> then;
};

void* reap(void* argument) {
  const std::unique_ptr<Reaping> reaping(static_cast<Reaping*>(argument));
  wait_for_end(reaping->pid);
  if (reaping->then) reaping->then();
  return nullptr;
}

}  // namespace

void wait_for_end(pid_t pid) {
  int status = 0;
  // Only this pid: waitpid(-1) would steal the exit status of children that
  // other code (or libraries) started and waits for itself.
  while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
}

void reap_in_background(pid_t pid, std::function<void()> then) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // Should the size be refused (below the system's minimum), the default stack is used.
  pthread_attr_setstacksize(&attributes, REAPER_STACK_BYTES);
  pthread_t thread;
  auto reaping = std::make_unique<Reaping>(Reaping{pid, std::move(then)});
  // Without a thread the child stays a zombie once it ends; nothing better can be done here.
  if (pthread_create(&thread, &attributes, reap, reaping.get()) == 0) (void)reaping.release();
  pthread_attr_destroy(&attributes);
}

}  // namespace orvane::platform::posix
