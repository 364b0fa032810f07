/*
 * Turns introspection XML into a live D-Bus object and routes GDBus's C callbacks to C++ handlers.
 * The object's own address travels as user data, which is how the static callbacks find their
 * handlers. The parsed node is kept for the object's lifetime because signals take their interface
 * name from it. Destruction unregisters first and releases the node afterwards.
 */
#include "desktop/gtk/tray/exported_object.h"

#include <utility>

#include "desktop/gtk/tray/glib_ptr.h"

namespace orvane::desktop::gtk::tray {

Result<std::unique_ptr<ExportedObject>> ExportedObject::export_on(GDBusConnection* connection, const char* path,
                                                                  const char* introspection_xml, Handlers handlers) {
  GError* raw_error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection_xml, &raw_error);
  if (node == nullptr) return std::string("cannot describe ") + path + ": " + message_of(GErrorPtr(raw_error));
  std::unique_ptr<ExportedObject> object(new ExportedObject(connection, path, node, std::move(handlers)));
  static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
  // raw_error is still null here, as GLib requires, because parsing succeeded. GDBus gets the heap
  // address, which stays the same when the unique_ptr moves to the caller.
  object->registration_ = g_dbus_connection_register_object(connection, path, node->interfaces[0], &vtable,
                                                            object.get(), nullptr, &raw_error);
  // An id of 0 means registration failed; the early return destroys the object, whose destructor
  // then releases only the node.
  if (object->registration_ == 0)
    return std::string("cannot export ") + path + " on the session bus: " + message_of(GErrorPtr(raw_error));
  return object;
}

// Takes over the caller's reference to `node`, but adds none to `connection`, which must therefore
// outlive the object.
ExportedObject::ExportedObject(GDBusConnection* connection, std::string path, GDBusNodeInfo* node, Handlers handlers)
    : connection_(connection), path_(std::move(path)), node_(node), handlers_(std::move(handlers)) {}

ExportedObject::~ExportedObject() {
  // GDBus checks the registration before dispatching a queued call, so no
  // handler runs once this returns.
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
  g_dbus_node_info_unref(node_);
}

void ExportedObject::emit(const char* signal, GVariant* arguments) const {
  g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), node_->interfaces[0]->name, signal, arguments,
                                nullptr);
}

void ExportedObject::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<ExportedObject*>(self)->handlers_.method(method, parameters, invocation);
}

GVariant* ExportedObject::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                          const gchar* property, GError** error, gpointer self) {
  GVariant* value = static_cast<ExportedObject*>(self)->handlers_.property(property);
  // GDBus expects an error to be set whenever a property getter returns null.
  if (value == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return value;
}

}  // namespace orvane::desktop::gtk::tray
