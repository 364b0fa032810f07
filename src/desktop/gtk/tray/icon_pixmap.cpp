/*
 * Checks an icon's size against its pixel buffer and packs the pixels into variants for tray hosts
 * and notification services. Both packers run the same check first and skip icons that fail it, so
 * neither reads a buffer of the wrong length. Tray pixmaps get their channels reordered, while
 * notification images keep RGBA.
 */
#include "desktop/gtk/tray/icon_pixmap.h"

#include <cstdint>
#include <vector>

namespace orvane::desktop::gtk::tray {
namespace {

constexpr int MAX_ICON_SIZE = 1024;

// RGBA `r g b a` becomes `a r g b`: the byte order the protocol fixes for every host.
std::vector<std::uint8_t> argb32_network_order(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> argb(rgba.size());
  // The bytes 10 20 30 255 come out as 255 10 20 30.
  for (std::size_t pixel = 0; pixel + 3 < rgba.size(); pixel += 4) {
    argb[pixel] = rgba[pixel + 3];
    argb[pixel + 1] = rgba[pixel];
    argb[pixel + 2] = rgba[pixel + 1];
    argb[pixel + 3] = rgba[pixel + 2];
  }
  return argb;
}

}  // namespace

std::string icon_problem(const Icon& icon) {
  // The range check comes first so that a negative size is never cast to a huge unsigned one
  // below.
  if (icon.size < 0 || icon.size > MAX_ICON_SIZE)
    return "tray icon size " + std::to_string(icon.size) + " is outside 0.." + std::to_string(MAX_ICON_SIZE);
  // Four bytes per pixel: size 22 needs 22 * 22 * 4 = 1936 bytes, and size 0 needs an empty
  // buffer.
  const auto expected = static_cast<std::size_t>(icon.size) * static_cast<std::size_t>(icon.size) * 4;
  if (icon.rgba.size() != expected)
    return "tray icon of size " + std::to_string(icon.size) + " has " + std::to_string(icon.rgba.size()) +
           " bytes of RGBA, expected " + std::to_string(expected);
  return {};
}

GVariant* icon_pixmap_list(const std::vector<Icon>& icons) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  for (const Icon& icon : icons) {
    if (icon.size == 0 || !icon_problem(icon).empty()) continue;
    const auto argb = argb32_network_order(icon.rgba);
    // The variant copies the bytes, so `argb` may go away at the end of this pass.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", icon.size, icon.size, bytes);
  }
  return g_variant_builder_end(&list);
}

GVariant* notification_image(const Icon& icon) {
  if (icon.size == 0 || !icon_problem(icon).empty()) return nullptr;
  constexpr int BITS_PER_SAMPLE = 8;
  constexpr int CHANNELS = 4;
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon.rgba.data(), icon.rgba.size(), 1);
  // Rows have no padding, so the stride is width times channels: 88 bytes for size 22.
  return g_variant_new("(iiibii@ay)", icon.size, icon.size, icon.size * CHANNELS, TRUE, BITS_PER_SAMPLE, CHANNELS,
                       bytes);
}

}  // namespace orvane::desktop::gtk::tray
