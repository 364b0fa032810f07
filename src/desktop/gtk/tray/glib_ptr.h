// Owning pointers for GLib objects, variants and errors, so early returns cannot leak them.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

namespace orvane::desktop::gtk::tray {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GVariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// The message of `error`, or `fallback` when there is none.
inline std::string message_of(const GErrorPtr& error, const char* fallback = "unknown error") {
  return error ? std::string(error->message) : std::string(fallback);
}

}  // namespace orvane::desktop::gtk::tray
