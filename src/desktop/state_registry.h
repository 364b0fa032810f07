// Values shared across the application, one per type, reachable from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace orvane::desktop {

class StateRegistry {
 public:
  // Registers `value` as the one value of type T, replacing none: the first registration stays.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    values_.try_emplace(typeid(T), std::move(value));
  }

  // The registered value of type T, or null.
  template <class T>
  std::shared_ptr<T> find() const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(typeid(T));
    return found == values_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace orvane::desktop
