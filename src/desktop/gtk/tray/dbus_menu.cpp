/*
 * Publishes an application's menu on D-Bus under the com.canonical.dbusmenu interface and reports
 * clicks on its items. An exported object passes each call to a dispatcher, which picks the
 * handler by method name; the handlers read the fixed layout, answer the call, and turn click
 * events into the application's own item ids. Handlers check list lengths and ids before using
 * them, and each call gets a single reply. Clicks reach the application's callback only after that
 * reply is sent.
 */
#include "desktop/gtk/tray/dbus_menu.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "desktop/gtk/tray/glib_ptr.h"

namespace orvane::desktop::gtk::tray {
namespace {

// The handlers below unpack arguments and build replies with format strings that repeat these
// signatures, so a type changed here must change there too.
constexpr const char* MENU_XML = R"xml(<node>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
   <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
   <arg name="propertyNames" type="as" direction="in"/>
   <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
  </method>
  <method name="GetGroupProperties">
   <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
   <arg name="properties" type="a(ia{sv})" direction="out"/>
  </method>
  <method name="GetProperty">
   <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
   <arg name="value" type="v" direction="out"/>
  </method>
  <method name="Event">
   <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
   <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
  </method>
  <method name="EventGroup">
   <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
  </method>
  <method name="AboutToShow">
   <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
   <arg name="ids" type="ai" direction="in"/>
   <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
   <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
  </signal>
  <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
  <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
 </interface>
</node>)xml";

// The menu never changes, so its layout keeps its first revision.
constexpr guint32 LAYOUT_REVISION = 1;

// The longest list a call may carry. A host names each of the menu's few ids,
// or a dozen property names, once; a longer list is refused before any of it
// is read, which bounds what answering any call costs, whatever it carries.
constexpr gsize MAX_LIST_LENGTH = 1024;

// Answering uses up the invocation, so a caller must return at once and not reply again.
void return_unknown_id(GDBusMethodInvocation* invocation, int id) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item with id %d",
                                        id);
}

// True, after answering with an error, when `list` is longer than a call may carry.
bool refused_as_too_long(GVariant* list, GDBusMethodInvocation* invocation) {
  // A list of 1024 entries passes, one of 1025 is refused. After true the call is already
  // answered, and the caller must only return.
  if (g_variant_n_children(list) <= MAX_LIST_LENGTH) return false;
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                        "a list of more than %u entries", static_cast<unsigned>(MAX_LIST_LENGTH));
  return true;
}

// The names are compared where they lie in the message, never copied.
PropertyFilter filter_of(GVariant* names) {
  PropertyFilter filter;
  GVariantIter iter;
  const gchar* name = nullptr;
  g_variant_iter_init(&iter, names);
  while (g_variant_iter_next(&iter, "&s", &name)) filter.ask_for(name);
  return filter;
}

// The array's memory belongs to the variant, so the ids are copied out. An empty array gives a
// count of zero and so an empty vector.
std::vector<int> ids_of(GVariant* array) {
  gsize count = 0;
  const auto* ids = static_cast<const gint32*>(g_variant_get_fixed_array(array, &count, sizeof(gint32)));
  return std::vector<int>(ids, ids + count);
}

// One click on an item in a group is one choice, however often the group repeats it.
void add_once(std::vector<std::string>& item_ids, std::string item_id) {
  if (std::find(item_ids.begin(), item_ids.end(), item_id) == item_ids.end()) item_ids.push_back(std::move(item_id));
}

// The result is a floating reference, which the "@ai" of the enclosing g_variant_new takes over.
// The element type is given outright, so an empty vector still makes a valid empty array.
GVariant* int_array(const std::vector<int>& values) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, values.data(), values.size(), sizeof(gint32));
}

}  // namespace

Result<std::unique_ptr<DbusMenu>> DbusMenu::export_on(GDBusConnection* connection, std::vector<MenuEntry> entries,
                                                      std::function<void(const std::string&)> chosen) {
  std::unique_ptr<DbusMenu> menu(new DbusMenu(std::move(entries), std::move(chosen)));
  // The method handler keeps this raw pointer. It stays right when the unique_ptr is moved to the
  // caller, since the menu itself does not move; the menu must therefore live on the heap for as
  // long as the object is exported.
  DbusMenu* self = menu.get();
  auto object = ExportedObject::export_on(
      connection, MENU_PATH, MENU_XML,
      {.method = [self](const std::string& method, GVariant* parameters,
                        GDBusMethodInvocation* invocation) { self->on_method(method, parameters, invocation); },
       .property = [](const std::string& name) { return property(name); }});
  if (!object) return object.error();
  menu->object_ = std::move(*object);
  return menu;
}

DbusMenu::DbusMenu(std::vector<MenuEntry> entries, std::function<void(const std::string&)> chosen)
    : layout_(std::move(entries)), chosen_(std::move(chosen)) {}

void DbusMenu::on_method(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  using Handler = void (DbusMenu::*)(GVariant*, GDBusMethodInvocation*) const;
  // A method added to MENU_XML needs a row here under the same name: a name without a row falls
  // out of the loop with no reply, and its caller would be left waiting.
  static const std::pair<const char*, Handler> handlers[] = {
      {"GetLayout", &DbusMenu::get_layout},
      {"GetGroupProperties", &DbusMenu::get_group_properties},
      {"GetProperty", &DbusMenu::get_property},
      {"Event", &DbusMenu::event},
      {"EventGroup", &DbusMenu::event_group},
      {"AboutToShow", &DbusMenu::about_to_show},
      {"AboutToShowGroup", &DbusMenu::about_to_show_group},
  };
  for (const auto& [name, handler] : handlers)
    if (method == name) return (this->*handler)(parameters, invocation);
}

void DbusMenu::get_layout(GVariant* parameters, GDBusMethodInvocation* invocation) const {
  gint32 parent = 0, depth = 0;
  GVariant* names = nullptr;
  g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
  // The "@" format hands over a reference to the list itself, which this owner drops on whichever
  // return is taken.
  const GVariantPtr owned_names(names);
  if (refused_as_too_long(names, invocation)) return;
  if (!layout_.has(parent)) return return_unknown_id(invocation, parent);
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(u@(ia{sv}av))", LAYOUT_REVISION, layout_.layout(parent, depth, filter_of(names))));
}

void DbusMenu::get_group_properties(GVariant* parameters, GDBusMethodInvocation* invocation) const {
  GVariant* id_array = nullptr;
  GVariant* names = nullptr;
  g_variant_get(parameters, "(@ai@as)", &id_array, &names);
  const GVariantPtr owned_ids(id_array), owned_names(names);
  // Both lists are checked before either is read. The || also ensures one refusal at most: if the
  // ids are refused, the names are not looked at, and the invocation is not answered twice.
  if (refused_as_too_long(id_array, invocation) || refused_as_too_long(names, invocation)) return;
  std::vector<int> ids = ids_of(id_array);
  if (ids.empty()) ids = layout_.ids();  // an empty list asks for every item
  const PropertyFilter filter = filter_of(names);
  // Each item is answered once, however often the list names it.
  std::vector<bool> answered(layout_.id_count(), false);
  GVariantBuilder found;
  g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
  for (const int id : ids) {
    // The id check has to come first, as it keeps a negative or too large id from indexing
    // `answered`. Unknown ids are left out of the answer rather than failing the call: for 2, 99,
    // 2 in a menu without item 99, the reply holds one entry, for item 2.
    if (!layout_.has(id) || answered[static_cast<std::size_t>(id)]) continue;
    answered[static_cast<std::size_t>(id)] = true;
    g_variant_builder_add(&found, "(i@a{sv})", id, layout_.properties(id, filter));
  }
  // Passing the builder to g_variant_new ends it and frees what it holds, so it needs no clearing.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &found));
}

void DbusMenu::get_property(GVariant* parameters, GDBusMethodInvocation* invocation) const {
  gint32 id = 0;
  const gchar* name = nullptr;
  g_variant_get(parameters, "(i&s)", &id, &name);
  if (!layout_.has(id)) return return_unknown_id(invocation, id);
  GVariant* value = layout_.property(id, name);
  // The name is not echoed: the caller knows it, and it may be megabytes long.
  if (value == nullptr)
    return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                 "menu item %d has no property of that name", id);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

void DbusMenu::event(GVariant* parameters, GDBusMethodInvocation* invocation) const {
  gint32 id = 0;
  const gchar* event_id = nullptr;
  // Only the id and the event's name are unpacked; the data and the timestamp play no part. The
  // name points into the message, which must outlive its use.
  g_variant_get_child(parameters, 0, "i", &id);
  g_variant_get_child(parameters, 1, "&s", &event_id);
  if (!layout_.has(id)) return return_unknown_id(invocation, id);
  const std::string item_id = chosen_by(id, event_id);
  // The reply goes out before the application hears of the click, so the host does not wait for
  // whatever the callback does. Events that choose nothing get the same empty reply.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (!item_id.empty()) deliver({item_id});
}

// Handles a batch in one pass, then answers, then delivers. Suppose id 1 is an item named "open"
// and id 99 does not exist: clicks on 1, 99 and 1 give the reply [99] and a single delivery of
// "open". Unknown ids are kept with their repeats, so their number equals the batch's length
// exactly when no id exists, and the call then fails. An empty batch also has equal counts, both
// zero; the test for a non-empty list keeps it from reading a first id that is not there.
void DbusMenu::event_group(GVariant* parameters, GDBusMethodInvocation* invocation) const {
  const GVariantPtr events(g_variant_get_child_value(parameters, 0));
  if (refused_as_too_long(events.get(), invocation)) return;
  std::vector<int> unknown;
  std::vector<std::string> item_ids;
  GVariantIter iter;
  gint32 id = 0;
  const gchar* event_id = nullptr;
  g_variant_iter_init(&iter, events.get());
  while (g_variant_iter_loop(&iter, "(i&svu)", &id, &event_id, nullptr, nullptr)) {
    if (!layout_.has(id))
      unknown.push_back(id);
    else if (auto item_id = chosen_by(id, event_id); !item_id.empty())
      add_once(item_ids, std::move(item_id));
  }
  // The protocol's answer when not one of the ids exists.
  if (!unknown.empty() && unknown.size() == g_variant_n_children(events.get()))
    return return_unknown_id(invocation, unknown.front());
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", int_array(unknown)));
  deliver(item_ids);
}

void DbusMenu::about_to_show(GVariant* parameters, GDBusMethodInvocation* invocation) const {
  gint32 id = 0;
  g_variant_get(parameters, "(i)", &id);
  if (!layout_.has(id)) return return_unknown_id(invocation, id);
  // Since the menu never changes, the host is told that the layout it has needs no update.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
}

void DbusMenu::about_to_show_group(GVariant* parameters, GDBusMethodInvocation* invocation) const {
  const GVariantPtr id_array(g_variant_get_child_value(parameters, 0));
  if (refused_as_too_long(id_array.get(), invocation)) return;
  std::vector<int> unknown;
  for (const int id : ids_of(id_array.get()))
    if (!layout_.has(id)) unknown.push_back(id);
  // The first list, of items needing an update, is empty for the same reason as in about_to_show.
  // The second returns the unknown ids in the order and as often as they were named.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", int_array({}), int_array(unknown)));
}

// Gives the application's id for a clicked item, and an empty string for any other event, for an
// entry that is not a plain item, or for an id without an entry. Callers take empty as "nothing
// chosen", so an item whose own id is empty is never reported.
std::string DbusMenu::chosen_by(int id, const char* event_id) const {
  const MenuEntry* entry = layout_.entry(id);
  if (entry == nullptr || entry->kind != MenuEntry::Kind::item || std::strcmp(event_id, "clicked") != 0) return {};
  return entry->id;
}

void DbusMenu::deliver(const std::vector<std::string>& item_ids) const {
  // With a local copy of the callback the loop reads no member, so it does not need the menu to
  // outlive the application's code it calls. Calling an empty std::function would throw, hence the
  // check.
  const auto chosen = chosen_;
  if (!chosen) return;
  for (const auto& item_id : item_ids) chosen(item_id);
}

// Answers the properties declared in MENU_XML with constant values; it uses no menu state, so the
// export's property handler captures nothing. Any other name gives null.
GVariant* DbusMenu::property(const std::string& name) {
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  // The explicit length of zero makes an empty string array; the null pointer is not read.
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

}  // namespace orvane::desktop::gtk::tray
