// What every backend's application does alike: its windows by label and its
// tray icons by identifier behind one lock, their lookups, the handlers that
// reach the application only while it runs, and the teardown at the end of
// the run. Each backend adds what only it can do.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/app.h"
#include "desktop/labelled_window.h"

namespace orvane::desktop {

template <class WindowType, class TrayType>
class AppCore : public App, public std::enable_shared_from_this<AppCore<WindowType, TrayType>> {
 public:
  WindowHandle window(std::string_view label) final { return find(windows_, label); }
  TrayHandle tray(std::string_view id) final { return find(trays_, id); }

 protected:
  // Fails when a window has `label` already: a label names one window.
  Status check_label_free(const std::string& label) {
    if (window(label)) return Status::failure("two windows are labelled \"" + label + "\"");
    return Status::success();
  }

  // Files `window` under its label, in place of any window that had it.
  void put_window(std::shared_ptr<WindowType> window) {
    std::lock_guard lock(mutex_);
    windows_[window->label()] = std::move(window);
  }

  // Files `icon` under `id`, in place of any icon that had it.
  void put_tray(const std::string& id, std::shared_ptr<TrayType> icon) {
    std::lock_guard lock(mutex_);
    trays_[id] = std::move(icon);
  }

  // The tray icons there are now.
  std::vector<std::shared_ptr<TrayType>> tray_icons() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<TrayType>> icons;
    for (const auto& [id, icon] : trays_) icons.push_back(icon);
    return icons;
  }

  // Takes every tray icon and then every window down, and out of reach of the
  // lookups, at the end of the run. Event-loop thread only.
  void tear_down() {
    Table<WindowType> closing;
    Table<TrayType> removing;
    {
      std::lock_guard lock(mutex_);
      closing.swap(windows_);
      removing.swap(trays_);
    }
    // The icons first: none is left in a notification area to bring back a window that is gone.
    for (auto& [id, icon] : removing) icon->remove();
    for (auto& [label, window] : closing) window->close();
  }

  // `on_event` as a window's own handler: it reaches the application only while the application runs.
  WindowEventHandler window_handler(const decltype(AppHooks::on_window_event)& on_event) {
    if (!on_event) return {};
    return [self = this->weak_from_this(), on_event](Window& window, WindowEvent& event) {
      if (const auto app = self.lock()) on_event(app, window, event);
    };
  }

  // The menu choices of `config`'s icon, handed on to its handler while the application runs.
  std::function<void(const std::string& item_id)> menu_handler(const TrayConfig& config) {
    return [self = this->weak_from_this(), on_menu = config.on_menu_event](const std::string& item_id) {
      if (const auto app = self.lock(); app && on_menu) on_menu(app, item_id);
    };
  }

  // The pointer's events over `config`'s icon, handed on to its handler while the application runs.
  std::function<void(const TrayEvent& event)> pointer_handler(const TrayConfig& config) {
    return [self = this->weak_from_this(), on_tray = config.on_tray_event](const TrayEvent& event) {
      if (const auto app = self.lock(); app && on_tray) on_tray(app, event);
    };
  }

 private:
  template <class T>
  using Table = std::map<std::string, std::shared_ptr<T>, std::less<>>;

  template <class T>
  std::shared_ptr<T> find(const Table<T>& table, std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = table.find(key);
    return found == table.end() ? nullptr : found->second;
  }

  mutable std::mutex mutex_;
  Table<WindowType> windows_;
  Table<TrayType> trays_;
};

}  // namespace orvane::desktop
