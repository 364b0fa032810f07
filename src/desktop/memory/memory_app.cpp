#include "desktop/memory/memory_app.h"

#include <utility>

namespace orvane::desktop::memory {
namespace {

class MemoryWindow final : public Window {
 public:
  MemoryWindow(std::string label, std::shared_ptr<Journal> journal)
      : label_(std::move(label)), journal_(std::move(journal)) {}

  const std::string& label() const override { return label_; }
  Status show() override { return record("show"); }
  Status unminimize() override { return record("unminimize"); }
  Status set_focus() override { return record("set_focus"); }
  Status hide() override { return record("hide"); }
  Status run_script(const std::string& script) override { return record("run_script", script); }
  Status retry_failed_load() override { return record("retry_failed_load"); }
  Status show_failure_page() override { return record("show_failure_page"); }

 private:
  Status record(std::string action, std::string argument = {}) {
    journal_->record({label_, std::move(action), std::move(argument)});
    return Status::success();
  }

  const std::string label_;
  const std::shared_ptr<Journal> journal_;
};

class MemoryTray final : public TrayIcon {
 public:
  MemoryTray(std::string id, std::shared_ptr<Journal> journal) : id_(std::move(id)), journal_(std::move(journal)) {}

  Status set_tooltip(const std::string& text) override {
    journal_->record({id_, "set_tooltip", text});
    return Status::success();
  }

  Status notify(const Notification& notification) override {
    // Title "A" and body "B" are recorded as "A\nB"; the severity is left out.
    journal_->record({id_, "notify", notification.title + "\n" + notification.body});
    return Status::success();
  }

 private:
  const std::string id_;
  const std::shared_ptr<Journal> journal_;
};

}  // namespace

void Journal::record(Request request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  changed_.notify_all();
}

std::vector<Request> Journal::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool Journal::wait_for(const std::function<bool(const Request&)>& match, std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  // Each wake-up scans from the first request, so one recorded before this call counts too.
  // `match` runs under the journal's mutex and must not call the journal itself.
  return changed_.wait_for(lock, deadline, [&] {
    for (const auto& request : requests_)
      if (match(request)) return true;
    return false;
  });
}

MemoryApp::MemoryApp(AppConfig config) : config_(std::move(config)) {}

Status MemoryApp::start(AppHooks hooks) {
  hooks_ = std::move(hooks);
  for (const auto& window : config_.windows) put_window(std::make_shared<MemoryWindow>(window.label, journal_));
  return hooks_.setup ? hooks_.setup(shared_from_this()) : Status::success();
}

bool MemoryApp::deliver_window_event(const std::string& label, WindowEvent::Kind kind) {
  const auto target = window(label);
  // An unknown label and a missing handler both give false, the same answer as a close that was
  // not vetoed.
  if (!target || !hooks_.on_window_event) return false;
  WindowEvent event(kind);
  hooks_.on_window_event(shared_from_this(), *target, event);
  return event.close_vetoed();
}

Status MemoryApp::create_tray(TrayConfig config) {
  std::lock_guard lock(mutex_);
  if (!tray_failure_.empty()) return Status::failure(std::exchange(tray_failure_, {}));
  journal_->record({config.id, "create_tray", config.tooltip});
  put_tray(config.id, std::make_shared<MemoryTray>(config.id, journal_));
  tray_configs_[config.id] = std::move(config);
  return Status::success();
}

void MemoryApp::set_tray_presence(TrayPresence presence) {
  std::lock_guard lock(mutex_);
  tray_presence_ = presence;
}

TrayPresence MemoryApp::tray_presence() {
  std::lock_guard lock(mutex_);
  return tray_presence_;
}

void MemoryApp::deliver_menu_event(const std::string& id, const std::string& item_id) {
  // Works on a copy taken under the lock, so the handler may even create a tray with the same id
  // while it runs.
  if (const auto config = tray_config(id); config && config->on_menu_event)
    config->on_menu_event(shared_from_this(), item_id);
}

void MemoryApp::deliver_tray_event(const std::string& id, const TrayEvent& event) {
  if (const auto config = tray_config(id); config && config->on_tray_event)
    config->on_tray_event(shared_from_this(), event);
}

std::optional<TrayConfig> MemoryApp::tray_config(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto found = tray_configs_.find(id);
  return found == tray_configs_.end() ? std::nullopt : std::optional(found->second);
}

void MemoryApp::fail_tray_creation(std::string error) {
  std::lock_guard lock(mutex_);
  tray_failure_ = std::move(error);
}

int MemoryApp::wait_for_exit() {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so an exit requested before this call returns at
  // once.
  exit_requested_.wait(lock, [this] { return exit_code_.has_value(); });
  return *exit_code_;
}

std::optional<int> MemoryApp::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

void MemoryApp::end_event_loop() {
  std::lock_guard lock(mutex_);
  loop_ended_ = true;
}

Status MemoryApp::request_exit(int code) {
  {
    std::lock_guard lock(mutex_);
    if (loop_ended_) return Status::failure("the event loop has ended");
    // The first code wins: after request_exit(0), request_exit(3) also succeeds but the code stays
    // 0.
    if (!exit_code_) exit_code_ = code;
  }
  exit_requested_.notify_all();
  return Status::success();
}

}  // namespace orvane::desktop::memory
