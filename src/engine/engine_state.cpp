#include "engine/engine_state.h"

#include <array>
#include <utility>

namespace orvane {

void EngineState::replace(std::unique_lock<std::mutex>& held, Slot next) {
  Slot replaced = std::exchange(slot_, std::move(next));
  changed_.wake();
  held.unlock();
}

EngineState::Watched* EngineState::watched() {
  if (auto* engine = std::get_if<Watched>(&slot_)) return engine;
  if (auto* launching = std::get_if<Launching>(&slot_); launching && launching->previous) return &*launching->previous;
  return nullptr;
}

bool EngineState::busy() {
  if (std::holds_alternative<Launching>(slot_)) return true;
  auto* engine = std::get_if<Watched>(&slot_);
  return engine && engine->launched && !engine->process.has_ended();
}

EngineState::Slot EngineState::without_engine() const {
  if (std::holds_alternative<Launching>(slot_)) return Launching{};
  return std::monostate{};
}

std::optional<std::uint32_t> EngineState::child_pid() {
  std::lock_guard guard(lock_);
  const auto* engine = watched();
  if (!engine || !engine->launched) return std::nullopt;
  return engine->process.pid();
}

bool EngineState::launch_unless_running(const std::function<std::optional<platform::WatchedProcess>()>& launch) {
  {
    std::unique_lock held(lock_);
    if (busy()) return false;
    auto* engine = std::get_if<Watched>(&slot_);
    replace(held, Launching{engine ? std::optional(std::move(*engine)) : std::nullopt});
  }
  // The launch is finished however it ends, so that no later launch is refused for ever.
  struct Finish {
    EngineState& state;
    std::optional<platform::WatchedProcess> launched;
    ~Finish() { state.finish_launch(std::move(launched)); }
  } finish{*this, std::nullopt};
  finish.launched = launch();
  return true;
}

void EngineState::finish_launch(std::optional<platform::WatchedProcess> launched) {
  std::unique_lock held(lock_);
  auto& launching = std::get<Launching>(slot_);
  // The child we launched is the one to act on; without one, the slot watches what it did.
  if (launched)
    replace(held, Watched{.process = std::move(*launched), .launched = true});
  else if (launching.previous)
    replace(held, std::move(*launching.previous));
  else
    replace(held, std::monostate{});
}

bool EngineState::adopt(platform::WatchedProcess engine) {
  std::unique_lock held(lock_);
  const auto* current = watched();
  if (current && current->launched) return false;
  Watched adopted{.process = std::move(engine), .launched = false};
  if (std::holds_alternative<Launching>(slot_))
    replace(held, Launching{std::move(adopted)});
  else
    replace(held, std::move(adopted));
  return true;
}

bool EngineState::watching() {
  std::lock_guard guard(lock_);
  return watched() != nullptr;
}

void EngineState::clear() {
  std::unique_lock held(lock_);
  replace(held, without_engine());
}

std::optional<EngineEnd> EngineState::take_end() {
  // The check and the letting go are one locked section, so that an Engine
  // stored meanwhile by another thread is never mistaken for the one that ended.
  std::unique_lock held(lock_);
  auto* engine = watched();
  if (!engine) return std::nullopt;
  const auto end = engine->process.try_end();
  if (!end) return std::nullopt;
  const EngineEnd ended{.code = end->exit_code, .adopted = !engine->launched, .requested = engine->end_expected};
  replace(held, without_engine());
  return ended;
}

void EngineState::expect_end() {
  std::lock_guard guard(lock_);
  if (auto* engine = watched()) engine->end_expected = true;
}

void EngineState::wait_for_change(platform::Clock& clock, std::chrono::milliseconds timeout) {
  std::array<platform::WaitHandle, 2> handles;
  {
    std::lock_guard guard(lock_);
    // Cleared with the lock held: a change made after this ends the wait at once.
    changed_.clear();
    handles[0] = changed_.handle();
    if (const auto* engine = watched()) handles[1] = engine->process.end_handle();
  }
  (void)clock.wait_for_any(handles, timeout);
}

}  // namespace orvane
