// The Shell's tray icon as a panel uses it over D-Bus: its tooltip, its menu
// and the signal it sends whenever its tooltip is set.
#pragma once

#include <memory>
#include <string>

#include "support/shell_process.h"
#include "support/tray_bus.h"

namespace orvane::test {

inline constexpr const char* TOOLTIP_AT_START = "Orvane 星禾引擎";
inline constexpr const char* TOOLTIP_RUNNING = "Orvane 星禾引擎 · 服务运行中";
inline constexpr const char* TOOLTIP_STOPPED = "Orvane 星禾引擎 · 服务已停止";
inline constexpr const char* MENU_START = "启动服务";
inline constexpr const char* MENU_STOP = "停止服务";
inline constexpr const char* MENU_RESTART = "重启服务";
inline constexpr const char* MENU_QUIT = "退出（服务后台保留）";

// The tooltip's text as the Shell's icon shows it now; "<no tooltip>" when it cannot be read.
std::string tooltip_text(const ShellProcess& shell);

// Clicks the menu entry labelled `label` as a panel does when the user chooses
// it; gives the error that came back, empty when none did.
std::string choose_menu_entry(const ShellProcess& shell, const std::string& label);

// Clicks the entry labelled `label` `times` times in one EventGroup call, as
// a panel may hand on a burst of clicks; gives the error that came back, empty when none did.
std::string choose_menu_entry_in_one_call(const ShellProcess& shell, const std::string& label, int times);

// Activates the icon as a panel does when the user clicks it; gives the error
// that came back, empty when none did.
std::string activate_icon(const ShellProcess& shell);

// Counts the NewToolTip signals of the Shell's icon: one for every time the tooltip is set.
std::unique_ptr<SignalCounter> count_tooltip_updates(const ShellProcess& shell);

}  // namespace orvane::test
