/*
 * Opens URLs through GIO's default application lookup and puts together a version text from the
 * WebKitGTK and GTK getters, both handed to the bridge in one struct.
 */
#include "desktop/gtk/system_services.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orvane::desktop::gtk {
namespace {

std::string version_text(unsigned major, unsigned minor, unsigned micro) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

}  // namespace

bool open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  // The caller learns only whether the launch worked, so an error is freed here and its message
  // goes no further.
  const bool opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return opened;
}

std::string facility_version() {
  return "WebKitGTK " +
         version_text(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()) + ", GTK " +
         version_text(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version());
}

bridge::Services system_services() {
  // The version text is built during this call, while open_url stays a function to be called per
  // URL.
  return {.open_url = open_with_default_handler, .facility_version = facility_version()};
}

}  // namespace orvane::desktop::gtk
