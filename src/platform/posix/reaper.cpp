#include "platform/posix/reaper.h"

#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

namespace orvane::platform::posix {
namespace {

// The thread only blocks in waitpid, so a small stack is plenty; a default
// 8 MiB reservation per released child would add up for long-lived children.
constexpr std::size_t REAPER_STACK_BYTES = 64 * 1024;

void* reap(void* argument) {
  const auto pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(argument));
  int status = 0;
  // Only this pid: waitpid(-1) would steal the exit status of children that
  // other code (or libraries) started and waits for itself.
  while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  return nullptr;
}

}  // namespace

void reap_in_background(pid_t pid) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // Should the size be refused (below the system's minimum), the default stack is used.
  pthread_attr_setstacksize(&attributes, REAPER_STACK_BYTES);
  pthread_t thread;
  void* argument = reinterpret_cast<void*>(static_cast<std::intptr_t>(pid));
  // Without a thread the child stays a zombie once it ends; nothing better can be done here.
  pthread_create(&thread, &attributes, reap, argument);
  pthread_attr_destroy(&attributes);
}

}  // namespace orvane::platform::posix
