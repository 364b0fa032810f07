// The one shared record of the managed Engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "engine/engine_end.h"
#include "platform/process.h"
#include "platform/watched_process.h"

namespace orvane {

// The slot of the Engine we supervise, behind the one lock, and the quit
// flag. The slot holds the child we started, or a watch on an Engine we found
// running (adopted), or nothing. Only these operations take the lock, each
// for one short section and never nested. A process leaving the slot is
// released, never killed: it keeps running.
class EngineState {
 public:
  // The managed child's pid, or nothing while the slot is empty.
  std::optional<std::uint32_t> child_pid();

  // Puts `child` in the slot; what it replaces is released once the lock is let go.
  void store(platform::ChildProcess child);

  // Runs `launch` outside the lock and stores the child it gives, unless the
  // slot holds a child that still runs or another launch is under way: then
  // nothing is launched and false is given. A second Engine would only fight
  // the first for the port, and the one that lost could take the slot.
  bool launch_unless_running(const std::function<std::optional<platform::ChildProcess>()>& launch);

  // Puts the watch on an Engine we did not start in the slot, unless a child
  // is there already (a child is ours to act on); true when it was stored.
  bool adopt(platform::WatchedProcess engine);

  // True while the slot holds a child or an adopted Engine.
  bool watching();

  // Empties the slot and hands over the child it held; dropping the result
  // releases it outside the lock. An adopted Engine is let go as well.
  std::optional<platform::ChildProcess> take();

  // How the child or the adopted Engine ended, if it has, which also empties
  // the slot; nothing while it runs, while the slot is empty or when the query fails.
  std::optional<EngineEnd> take_end();

  // Marks the child or adopted Engine now in the slot as ended by the Shell:
  // its end is reported as requested, even when seen before the slot is emptied.
  // The mark leaves with that Engine; an empty slot keeps none.
  void expect_end();

  // Runs `kill` on the child's pid with the lock held throughout; does nothing while the slot is empty.
  void kill_while_held(const std::function<void(std::uint32_t pid)>& kill);

  // Set once, when the user quits; the engine monitor ends when it sees it. Outside the lock.
  std::atomic<bool> shutting_down{false};

 private:
  // True while the slot's child runs or a launch is under way; with the lock held.
  bool busy();

  std::mutex lock_;
  std::optional<platform::ChildProcess> child_;
  bool launching_ = false;  // guarded by lock_, like child_
  std::optional<platform::WatchedProcess> adopted_;
  bool end_expected_ = false;  // guarded by lock_: the slot's Engine is being ended by the Shell
};

}  // namespace orvane
