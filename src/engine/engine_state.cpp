#include "engine/engine_state.h"

#include <utility>

namespace orvane {

std::optional<std::uint32_t> EngineState::child_pid() {
  std::lock_guard guard(lock_);
  if (!child_) return std::nullopt;
  return child_->pid();
}

void EngineState::store(platform::ChildProcess child) {
  // Declared before the guard, so that what is replaced is released after the lock is let go.
  std::optional<platform::ChildProcess> previous(std::move(child));
  std::optional<platform::WatchedProcess> adopted;
  std::lock_guard guard(lock_);
  previous.swap(child_);
  adopted.swap(adopted_);
  end_expected_ = false;
}

bool EngineState::adopt(platform::WatchedProcess engine) {
  std::optional<platform::WatchedProcess> previous(std::move(engine));
  std::lock_guard guard(lock_);
  if (child_) return false;
  previous.swap(adopted_);
  end_expected_ = false;
  return true;
}

bool EngineState::watching() {
  std::lock_guard guard(lock_);
  return child_ || adopted_;
}

bool EngineState::busy() { return launching_ || (child_ && !child_->try_exit_code()); }

bool EngineState::launch_unless_running(const std::function<std::optional<platform::ChildProcess>()>& launch) {
  {
    std::lock_guard guard(lock_);
    if (busy()) return false;
    launching_ = true;
  }
  // The claim ends however the launch ends, so that no later launch is refused for ever.
  struct Claim {
    EngineState& state;
    std::optional<platform::ChildProcess> child;
    ~Claim() {
      std::optional<platform::ChildProcess> previous(std::move(child));
      std::optional<platform::WatchedProcess> adopted;
      std::lock_guard guard(state.lock_);
      state.launching_ = false;
      if (!previous) return;
      previous.swap(state.child_);
      adopted.swap(state.adopted_);  // the child we launched is the one to act on
      state.end_expected_ = false;
    }
  } claim{*this, std::nullopt};
  claim.child = launch();
  return true;
}

std::optional<platform::ChildProcess> EngineState::take() {
  std::optional<platform::WatchedProcess> adopted;
  std::lock_guard guard(lock_);
  adopted.swap(adopted_);
  end_expected_ = false;
  return std::exchange(child_, std::nullopt);
}

std::optional<EngineEnd> EngineState::take_end() {
  // The check and the emptying are one locked section, so that an Engine
  // stored meanwhile by another thread is never mistaken for the one that
  // ended. The ended process leaves the slot after the lock is let go.
  std::optional<platform::ChildProcess> ended_child;
  std::optional<platform::WatchedProcess> ended_adopted;
  std::lock_guard guard(lock_);
  std::optional<EngineEnd> end;
  if (child_) {
    if (const auto code = child_->try_exit_code()) {
      end = EngineEnd{.code = code, .adopted = false};
      ended_child.swap(child_);
    }
  } else if (adopted_) {
    if (const auto seen = adopted_->try_end()) {
      end = EngineEnd{.code = seen->exit_code, .adopted = true};
      ended_adopted.swap(adopted_);
    }
  }
  if (!end) return std::nullopt;
  end->requested = std::exchange(end_expected_, false);
  return end;
}

void EngineState::expect_end() {
  std::lock_guard guard(lock_);
  end_expected_ = child_ || adopted_;
}

void EngineState::kill_while_held(const std::function<void(std::uint32_t)>& kill) {
  std::lock_guard guard(lock_);
  if (child_) kill(child_->pid());
}

}  // namespace orvane
