// The tray icon drawn from its SVG at the sizes panels show it at, so that no
// panel has to scale a small bitmap up.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "desktop/app_config.h"

namespace orvane::desktop::gtk::tray {

// What panels draw tray icons at: 16 and 22 to 24 on plain screens, 32 to 64
// on large panels and scaled ones.
inline constexpr int PANEL_ICON_SIZES[] = {16, 22, 24, 32, 48, 64};

// `svg` drawn at each of `sizes`, in that order, through GdkPixbuf's SVG
// loader; empty when the picture cannot be drawn (no SVG loader installed,
// a broken picture), so that the caller falls back to its bitmap.
std::vector<Icon> draw_at_sizes(std::string_view svg, std::span<const int> sizes);

// True when the installed icon theme has an icon called `name`; false without
// a display to ask about.
bool theme_has_icon(const std::string& name);

}  // namespace orvane::desktop::gtk::tray
