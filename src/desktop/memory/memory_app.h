// The in-memory desktop: no screen, every request recorded, events injected by
// hand. Tests drive the Shell through it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/app_core.h"

namespace orvane::desktop::memory {

// One request made of a window or tray icon.
struct Request {
  std::string target;    // window label or tray identifier
  std::string action;    // "show", "unminimize", "set_focus", "hide", "run_script", "retry_failed_load",
                         // "show_failure_page", "set_tooltip", "notify"
  std::string argument;  // a notification's is its title and body, a line feed between

  bool operator==(const Request&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Request& request) {
    return out << request.target << " " << request.action << " \"" << request.argument << "\"";
  }
};

// The record of every request, shared by the app and its windows and icons.
class Journal {
 public:
  void record(Request request);
  std::vector<Request> requests() const;
  // Waits until a recorded request satisfies `match`.
  bool wait_for(const std::function<bool(const Request&)>& match, std::chrono::milliseconds deadline);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Request> requests_;
};

class MemoryApp final : public AppCore<Window, TrayIcon> {
 public:
  explicit MemoryApp(AppConfig config);

  // Creates the configured windows and calls setup, as a backend does once its
  // event loop is ready.
  Status start(AppHooks hooks);
  // Hands one event to the window-event handler; true when it vetoed a close.
  bool deliver_window_event(const std::string& label, WindowEvent::Kind kind);
  // Hands a menu choice or a pointer event to the handlers of the tray icon `id`.
  void deliver_menu_event(const std::string& id, const std::string& item_id);
  void deliver_tray_event(const std::string& id, const TrayEvent& event);
  // The configuration a tray icon was created with.
  std::optional<TrayConfig> tray_config(const std::string& id) const;
  // Sets what tray_presence answers from now on, as a notification area
  // appearing, leaving or answering late would.
  void set_tray_presence(TrayPresence presence);
  // Makes the next create_tray fail with `error`, as a desktop without a tray would.
  void fail_tray_creation(std::string error);
  // Blocks until an exit is requested and gives its code.
  int wait_for_exit();
  std::optional<int> exit_code() const;
  // From now on exit requests fail, as once the event loop is gone.
  void end_event_loop();

  Journal& journal() { return *journal_; }

  Status create_tray(TrayConfig config) override;
  TrayPresence tray_presence() override;
  Status request_exit(int code) override;

 private:
  const AppConfig config_;
  const std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
  AppHooks hooks_;
  mutable std::mutex mutex_;
  std::condition_variable exit_requested_;
  std::map<std::string, TrayConfig, std::less<>> tray_configs_;
  std::string tray_failure_;
  TrayPresence tray_presence_ = TrayPresence::shown;
  std::optional<int> exit_code_;
  bool loop_ended_ = false;
};

}  // namespace orvane::desktop::memory
