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
}

bool EngineState::adopt(platform::WatchedProcess engine) {
  std::optional<platform::WatchedProcess> previous(std::move(engine));
  std::lock_guard guard(lock_);
  if (child_) return false;
  previous.swap(adopted_);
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
    }
  } claim{*this, std::nullopt};
  claim.child = launch();
  return true;
}

std::optional<platform::ChildProcess> EngineState::take() {
  std::optional<platform::WatchedProcess> adopted;
  std::lock_guard guard(lock_);
  adopted.swap(adopted_);
  return std::exchange(child_, std::nullopt);
}

std::optional<int> EngineState::take_if_ended() {
  // The check and the emptying are one locked section, so that a child stored
  // meanwhile by another thread is never mistaken for the one that ended.
  std::optional<platform::ChildProcess> ended;
  std::lock_guard guard(lock_);
  if (!child_) return std::nullopt;
  const auto code = child_->try_exit_code();
  if (code) ended.swap(child_);
  return code;
}

std::optional<EngineEnd> EngineState::take_end() {
  if (const auto code = take_if_ended()) return EngineEnd{.code = code, .adopted = false};
  std::optional<platform::WatchedProcess> ended;
  std::lock_guard guard(lock_);
  if (!adopted_) return std::nullopt;
  const auto end = adopted_->try_end();
  if (!end) return std::nullopt;
  ended.swap(adopted_);
  return EngineEnd{.code = end->exit_code, .adopted = true};
}

void EngineState::kill_while_held(const std::function<void(std::uint32_t)>& kill) {
  std::lock_guard guard(lock_);
  if (child_) kill(child_->pid());
}

}  // namespace orvane
