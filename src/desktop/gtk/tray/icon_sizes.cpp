/*
 * Renders an SVG to RGBA icons, with a fresh GdkPixbuf loader for each size, and asks the icon
 * theme about names. draw_at loads the picture and rgba_of copies its pixels out before the loader
 * is released. The result is all or nothing: one size that fails empties the whole list.
 */
#include "desktop/gtk/tray/icon_sizes.h"

#include <gtk/gtk.h>

#include <cstdint>

namespace orvane::desktop::gtk::tray {
namespace {

// The pixbuf's pixels as RGBA rows without padding; nothing unless it is `size` square.
Icon rgba_of(GdkPixbuf* pixbuf, int size) {
  // The requested size is checked against the actual picture, since an Icon's size must agree with
  // the number of its bytes.
  if (gdk_pixbuf_get_width(pixbuf) != size || gdk_pixbuf_get_height(pixbuf) != size ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB)
    return {};
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // This ties the channel count to the alpha flag, so pixel[3] below is read only where a fourth
  // channel exists.
  if (channels != (alpha ? 4 : 3)) return {};
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  // Rows can be padded: 22 RGB pixels fill 66 bytes but may take up 68, so rows are found by the
  // stride, not by the width.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  Icon icon{.size = size, .rgba = {}};
  icon.rgba.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int y = 0; y < size; ++y) {
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < size; ++x) {
      const guint8* pixel = row + static_cast<std::ptrdiff_t>(x) * channels;
      icon.rgba.insert(icon.rgba.end(), {pixel[0], pixel[1], pixel[2], alpha ? pixel[3] : std::uint8_t{0xFF}});
    }
  }
  return icon;
}

Icon draw_at(std::string_view svg, int size) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
  if (loader == nullptr) return {};
  // The size has to be set before any data is written, as it takes effect while the picture loads.
  gdk_pixbuf_loader_set_size(loader, size, size);
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()), svg.size(), nullptr) != FALSE;
  // Closed either way: a loader dropped open complains on the terminal.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
  // The loader owns this pixbuf, so it is not released here and must be read before the loader
  // goes.
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  Icon icon = pixbuf != nullptr ? rgba_of(pixbuf, size) : Icon{};
  g_object_unref(loader);
  return icon;
}

}  // namespace

std::vector<Icon> draw_at_sizes(std::string_view svg, std::span<const int> sizes) {
  if (svg.empty()) return {};
  std::vector<Icon> icons;
  for (const int size : sizes) {
    Icon icon = draw_at(svg, size);
    // draw_at reports a failure as a default Icon, recognised here by its size of 0.
    if (icon.size == 0) return {};
    icons.push_back(std::move(icon));
  }
  return icons;
}

bool theme_has_icon(const std::string& name) {
  // Without a default screen there is no default icon theme to ask.
  if (name.empty() || gdk_screen_get_default() == nullptr) return false;
  return gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name.c_str()) != FALSE;
}

}  // namespace orvane::desktop::gtk::tray
