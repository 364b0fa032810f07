/*
 * Detects a GPU render node by file name and offers two switches against GL drawing, one per view,
 * one process-wide.
 */
#include "desktop/gtk/graphics.h"

#include <string>

#include "platform/posix/own_environment.h"

namespace orvane::desktop::gtk {

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  // A missing directory sets the error and gives an empty range, so the answer is false, not an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dri, error))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
}

void draw_without_compositing(WebKitWebView* view) {
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void keep_toolkit_off_software_gl() { platform::posix::set_own_variable("GDK_GL", "disable"); }

}  // namespace orvane::desktop::gtk
