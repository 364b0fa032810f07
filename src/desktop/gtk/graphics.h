// How web views draw: with the GPU where there is one, without GL where there is none.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace orvane::desktop::gtk {

// Whether `dri` (normally /dev/dri) offers a GPU render node (renderD*).
bool has_render_node(const std::filesystem::path& dri);

// Without a render node, WebKit's accelerated compositing runs on software GL:
// on a virtual screen that meant five times the wake-ups of the shown page,
// 90 MiB more for its process and a slower first paint than drawing without
// it. There the view draws without it; with a GPU, WebKit's default stays.
void choose_compositing(WebKitWebView* view, const std::filesystem::path& dri = "/dev/dri");

}  // namespace orvane::desktop::gtk
