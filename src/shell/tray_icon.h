// The Shell's one tray icon: its identifier, and the tooltips that tell the service's state.
#pragma once

namespace orvane {

inline constexpr const char* TRAY_ICON_ID = "orvane-main-tray";
inline constexpr const char* TOOLTIP_RUNNING = "Orvane 星禾引擎 · 服务运行中";
inline constexpr const char* TOOLTIP_STOPPED = "Orvane 星禾引擎 · 服务已停止";

}  // namespace orvane
