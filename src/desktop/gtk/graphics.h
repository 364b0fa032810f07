// How web views draw: with the GPU where there is one, without GL where there is none.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace orvane::desktop::gtk {

inline constexpr const char* DRI_DIRECTORY = "/dev/dri";

// Whether `dri` (normally DRI_DIRECTORY) offers a GPU render node (renderD*).
bool has_render_node(const std::filesystem::path& dri);

// For a machine without a render node, where WebKit's accelerated compositing
// runs on software GL: on a virtual screen that meant five times the wake-ups
// of the shown page, 90 MiB more for its process and a slower first paint
// than drawing without it. With a GPU, WebKit's default stays.
void draw_without_compositing(WebKitWebView* view);

// For a machine without a render node: keeps GTK itself off GL, which there is
// Mesa's software renderer, with a rendering thread per core in our process
// and a later first map of the window. Before the toolkit starts; the
// processes we start never see the setting.
void keep_toolkit_off_software_gl();

}  // namespace orvane::desktop::gtk
