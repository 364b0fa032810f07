// How web views draw: with the GPU where there is one, without GL where there is none.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace orvane::desktop::gtk {

// Whether `dri` (normally /dev/dri) offers a GPU render node (renderD*).
bool has_render_node(const std::filesystem::path& dri);

// For a machine without a render node, where WebKit's accelerated compositing
// runs on software GL: on a virtual screen that meant five times the wake-ups
// of the shown page, 90 MiB more for its process and a slower first paint
// than drawing without it. With a GPU, WebKit's default stays.
void draw_without_compositing(WebKitWebView* view);

}  // namespace orvane::desktop::gtk
