// What the Shell tells the user through the desktop's notifications: that a
// hidden window leaves the Shell running, and that the Engine went down.
#pragma once

#include <optional>

#include "desktop/app.h"
#include "desktop/notification.h"
#include "engine/engine_end.h"
#include "engine/monitor.h"

namespace orvane {

inline constexpr const char* HIDDEN_NOTICE_TITLE = "Orvane 仍在托盘中运行";
inline constexpr const char* HIDDEN_NOTICE_BODY = "点击托盘图标可重新打开窗口；要退出，请在托盘菜单中选择“退出”。";
inline constexpr const char* ENGINE_DOWN_TITLE = "Orvane 服务意外停止";
inline constexpr const char* ENGINE_DOWN_HINT = "可在托盘菜单中选择“启动服务”重新启动。";

// The notice for a window hidden by a close request.
desktop::Notification hidden_window_notice();

// The notice for an Engine end that nobody asked for; nothing for the rest.
std::optional<desktop::Notification> engine_end_notice(const EngineEnd& end);

// Shows `notice` beside the tray icon; nothing without one, and a desktop
// that cannot show it is no error.
void show_notice(const desktop::AppHandle& app, const desktop::Notification& notice);

// Shows the hidden-window notice the first time in the application's run that it is called.
void notice_first_hide(const desktop::AppHandle& app);

// Shows the notice for each Engine end that calls for one.
EngineEndObserver engine_end_notifier(const desktop::AppHandle& app);

}  // namespace orvane
