// One D-Bus object with a single interface, served by C++ handlers on the
// event-loop thread and unexported when destroyed.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "desktop/status.h"

namespace orvane::desktop::gtk::tray {

class ExportedObject {
 public:
  struct Handlers {
    // Answers one call; its arguments already match the introspected signature
    // (GDBus answers InvalidArgs otherwise).
    std::function<void(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation)> method;
    // The value of a readable property as a new variant, or null for an unknown one.
    std::function<GVariant*(const std::string& property)> property;
  };

  // Exports the single interface of `introspection_xml` at `path`; why it could not.
  static Result<std::unique_ptr<ExportedObject>> export_on(GDBusConnection* connection, const char* path,
                                                           const char* introspection_xml, Handlers handlers);
  ~ExportedObject();
  ExportedObject(const ExportedObject&) = delete;
  ExportedObject& operator=(const ExportedObject&) = delete;

  // Broadcasts a signal of the interface; `arguments` (may be null) is consumed if floating.
  void emit(const char* signal, GVariant* arguments) const;

 private:
  ExportedObject(GDBusConnection* connection, std::string path, GDBusNodeInfo* node, Handlers handlers);

  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                   GError** error, gpointer self);

  GDBusConnection* connection_;
  std::string path_;
  GDBusNodeInfo* node_;
  Handlers handlers_;
  guint registration_ = 0;
};

}  // namespace orvane::desktop::gtk::tray
