// Text made safe for D-Bus strings and GTK labels.
#pragma once

#include <glib.h>

#include <string>

namespace orvane::desktop::gtk::tray {

// `text` with invalid UTF-8 sequences replaced, up to its first NUL: GVariant
// and GTK abort or warn on invalid strings, and a bad tooltip must not do that.
inline std::string valid_utf8(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), -1);
  std::string result(valid);
  g_free(valid);
  return result;
}

}  // namespace orvane::desktop::gtk::tray
