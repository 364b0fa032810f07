#include "shell/notices.h"

#include <atomic>
#include <memory>
#include <string>

#include "shell/tray_icon.h"

namespace orvane {
namespace {

// Registered with the application, so that each run has its own "once".
struct HideNoticeShown {
  std::atomic<bool> shown{false};
};

std::shared_ptr<HideNoticeShown> hide_notice_flag(const desktop::AppHandle& app) {
  if (auto flag = app->state().find<HideNoticeShown>()) return flag;
  app->state().manage(std::make_shared<HideNoticeShown>());  // the first registration stays
  return app->state().find<HideNoticeShown>();
}

}  // namespace

desktop::Notification hidden_window_notice() {
  return {.title = HIDDEN_NOTICE_TITLE, .body = HIDDEN_NOTICE_BODY, .severity = desktop::Notification::Severity::info};
}

std::optional<desktop::Notification> engine_end_notice(const EngineEnd& end) {
  if (!ended_unasked(end)) return std::nullopt;
  // The code tells a crash (a signal's 128+N, an error's 1) from a plain exit.
  const std::string what = end.code ? "引擎已退出（退出码 " + std::to_string(*end.code) + "）。" : "引擎已退出。";
  return desktop::Notification{.title = ENGINE_DOWN_TITLE,
                               .body = what + ENGINE_DOWN_HINT,
                               .severity = desktop::Notification::Severity::warning};
}

void show_notice(const desktop::AppHandle& app, const desktop::Notification& notice) {
  if (const auto tray = app->tray(TRAY_ICON_ID)) (void)tray->notify(notice);
}

void notice_first_hide(const desktop::AppHandle& app) {
  if (hide_notice_flag(app)->shown.exchange(true)) return;
  show_notice(app, hidden_window_notice());
}

EngineEndObserver engine_end_notifier(const desktop::AppHandle& app) {
  return [app](const EngineEnd& end) {
    if (const auto notice = engine_end_notice(end)) show_notice(app, *notice);
  };
}

}  // namespace orvane
