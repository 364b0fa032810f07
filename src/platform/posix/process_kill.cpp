#include "platform/posix/process_kill.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <thread>
#include <vector>

namespace orvane::platform::posix {
namespace {

using namespace std::chrono_literals;

// Each round stops at least one more generation; the bound only keeps a
// pathological fork chain from holding us forever.
constexpr int MAX_SCAN_ROUNDS = 64;
constexpr auto GONE_LIMIT = 5s;

ProcessTable read_process_table() {
  ProcessTable table;
  for (const pid_t pid : list_process_ids()) {
    if (const auto status = read_process_status(pid)) table.emplace(pid, *status);
  }
  return table;
}

// True for ourselves and our ancestors: killing their tree would kill us.
bool contains_us(pid_t root) {
  pid_t current = ::getpid();
  for (int depth = 0; current > 0 && depth < 4096; ++depth) {
    if (current == root) return true;
    const auto status = read_process_status(current);
    if (!status) return false;
    current = status->parent;
  }
  return false;
}

// A zombie counts as gone: it runs no more, and our own child stays one until
// we reap it. But a multi-threaded process shows its leader as a zombie while
// its other threads are still exiting and its files, sockets included, are
// still open; it is gone only once the leader is the last thread left.
bool is_gone(pid_t pid) {
  const auto status = read_process_status(pid);
  if (!status) return true;
  return (status->state == 'Z' || status->state == 'X') && count_threads(pid) <= 1;
}

// Real time, not platform::clock(): the processes die in real time even when
// a test runs everything else on a virtual clock.
void wait_until_gone(const std::set<pid_t>& members) {
  const auto give_up = std::chrono::steady_clock::now() + GONE_LIMIT;
  for (const pid_t member : members) {
    while (!is_gone(member) && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
  }
}

// A stopped process cannot fork (the kernel abandons a fork once a signal for
// the whole process is pending), so rescanning until no new member shows up
// leaves none running that could slip out of the kill.
std::set<pid_t> stop_members(pid_t root, const MemberScan& members) {
  std::set<pid_t> stopped{root};
  for (int round = 0; round < MAX_SCAN_ROUNDS; ++round) {
    bool found_new = false;
    for (const pid_t member : members(read_process_table())) {
      if (!stopped.insert(member).second) continue;
      ::kill(member, SIGSTOP);
      found_new = true;
    }
    if (!found_new) break;
  }
  return stopped;
}

}  // namespace

std::set<pid_t> descendants_of(pid_t root, const ProcessTable& table) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& [pid, status] : table) children.emplace(status.parent, pid);
  std::set<pid_t> found;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      if (found.insert(it->second).second) pending.push_back(it->second);
    }
  }
  return found;
}

bool may_kill(std::uint32_t pid) {
  if (pid <= 1 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return false;
  const auto target = static_cast<pid_t>(pid);
  return target != ::getpgrp() && !contains_us(target);
}

void stop_and_kill(pid_t root, const MemberScan& members) {
  if (::kill(root, SIGSTOP) != 0) return;  // gone already, or not ours to kill
  const auto stopped = stop_members(root, members);
  for (const pid_t member : stopped) ::kill(member, SIGKILL);
  wait_until_gone(stopped);
}

}  // namespace orvane::platform::posix
