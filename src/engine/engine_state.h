// The one shared record of the supervised Engine.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

#include "engine/engine_end.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "platform/watched_process.h"

namespace orvane {

// The slot of the Engine we supervise, behind the one lock, and the quit
// flag. The slot is empty, or a launch is under way, or it watches the Engine
// we launched (the managed child) or one we found running (adopted). Only
// these operations take the lock, each for one short section that never
// blocks on a process (no launch, kill or wait runs under it) and never
// nested. An Engine leaving the slot is released, never killed: it keeps running.
class EngineState {
 public:
  // The managed child's pid, or nothing while the slot holds none.
  std::optional<std::uint32_t> child_pid();

  // Runs `launch` outside the lock and makes the Engine it gives the managed
  // child, unless the slot holds a child that still runs or another launch
  // is under way: then nothing is launched and false is given. A second
  // Engine would only fight the first for the port, and the one that lost
  // could take the slot. Until the launch is over, the slot goes on watching
  // the Engine it held; a failed launch leaves it there.
  bool launch_unless_running(const std::function<std::optional<platform::WatchedProcess>()>& launch);

  // Watches an Engine we did not start, unless the slot holds a child (a
  // child is ours to act on); true when it is now watched.
  bool adopt(platform::WatchedProcess engine);

  // True while the slot watches an Engine.
  bool watching();

  // Lets go of the Engine the slot watches; a launch under way goes on.
  void clear();

  // How the watched Engine ended, if it has, which also lets go of it;
  // nothing while it runs, while none is watched or when the query fails.
  std::optional<EngineEnd> take_end();

  // Marks the watched Engine as ended by the Shell: its end is reported as
  // requested, even when seen before the slot lets go of it. The mark leaves
  // with that Engine; an empty slot keeps none.
  void expect_end();

  // Blocks, on `clock` and without the lock, until the watched Engine may
  // have ended or the slot has changed, for at most `timeout`.
  void wait_for_change(platform::Clock& clock, std::chrono::milliseconds timeout);

  // Set once, when the user quits; the engine monitor ends when it sees it. Outside the lock.
  std::atomic<bool> shutting_down{false};

 private:
  struct Watched {
    platform::WatchedProcess process;
    bool launched = false;      // the managed child, which we started
    bool end_expected = false;  // the Shell is ending it
  };
  struct Launching {
    std::optional<Watched> previous;  // what the slot watches until the launch is over
  };
  using Slot = std::variant<std::monostate, Launching, Watched>;

  // The Engine the slot watches, whether or not a launch is under way; with the lock held.
  Watched* watched();
  // True while the slot's child runs or a launch is under way; with the lock held.
  bool busy();
  // The slot without its Engine: empty, or still launching; with the lock held.
  Slot without_engine() const;
  // Ends a launch with the Engine it gave, if any.
  void finish_launch(std::optional<platform::WatchedProcess> launched);
  // Makes `next` the slot's value while `held`; what it replaces is released
  // only once the lock is let go, which this does.
  void replace(std::unique_lock<std::mutex>& held, Slot next);

  std::mutex lock_;
  Slot slot_;
  platform::WakeEvent changed_;  // called at every change of the slot
};

}  // namespace orvane
