/*
 * Publishes the tray icon as a D-Bus object that panels read and call. export_on() builds the
 * item, whose constructor cleans the texts, and then registers callbacks on the connection.
 * Property reads are answered from content_, while clicks pass through on_method() to pointer_.
 * The callbacks hold a plain pointer to the item, so it must stay at its address for as long as
 * object_ exists.
 */
#include "desktop/gtk/tray/sni_item.h"

#include <utility>

#include "desktop/gtk/tray/icon_pixmap.h"
#include "desktop/gtk/tray/utf8_text.h"

namespace orvane::desktop::gtk::tray {
namespace {

// GDBus checks answers against these signatures, so a type changed here must change in property()
// too. The methods declare no out arguments, which is why on_method() can give them all the same
// empty reply.
constexpr const char* ITEM_XML = R"xml(<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
 </interface>
</node>)xml";

// The element type is spelled out because an empty array has no child to infer it from.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

Result<std::unique_ptr<SniItem>> SniItem::export_on(GDBusConnection* connection, ItemContent content,
                                                    std::function<void(const TrayEvent&)> pointer) {
  std::unique_ptr<SniItem> item(new SniItem(std::move(content), std::move(pointer)));
  // The pointer stays good after the return: moving the unique_ptr to the caller does not move the
  // item itself.
  SniItem* self = item.get();
  auto object = ExportedObject::export_on(
      connection, ITEM_PATH, ITEM_XML,
      {.method = [self](const std::string& method, GVariant*,
                        GDBusMethodInvocation* invocation) { self->on_method(method, invocation); },
       .property = [self](const std::string& name) { return self->property(name); }});
  if (!object) return object.error();
  // object_ is the last member and so is destroyed first, while the content_ and pointer_ that its
  // callbacks use still exist.
  item->object_ = std::move(*object);
  return item;
}

SniItem::SniItem(ItemContent content, std::function<void(const TrayEvent&)> pointer)
    : content_(std::move(content)), pointer_(std::move(pointer)) {
  // Cleaned once on entry, because g_variant_new_string() in property() accepts nothing but valid
  // UTF-8. A title of "a", the byte 0xFF and "b" becomes "a", U+FFFD and "b".
  content_.id = valid_utf8(content_.id);
  content_.title = valid_utf8(content_.title);
  content_.tooltip = valid_utf8(content_.tooltip);
  content_.icon_name = valid_utf8(content_.icon_name);
}

// The text is stored before the signal goes out: NewToolTip carries no value, so a host reacts by
// reading the property again and must find the new text.
void SniItem::set_tooltip(const std::string& text) {
  content_.tooltip = valid_utf8(text);
  object_->emit("NewToolTip", nullptr);
}

void SniItem::on_method(const std::string& method, GDBusMethodInvocation* invocation) {
  // Answer first: the handler may act for long, and hosts wait on the reply.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  using Button = TrayEvent::Button;
  // ContextMenu needs nothing: hosts open the exported menu themselves. Scroll has no use here.
  if (method != "Activate" && method != "SecondaryActivate") return;
  // The host reports a finished click, so one event with the button already up stands for it; the
  // x and y arguments are not passed on.
  const auto button = method == "Activate" ? Button::left : Button::middle;
  // Called through a local copy, so the function object lasts for the whole call even if the
  // handler brings about the end of this item. For the same reason no member is touched
  // afterwards.
  const auto deliver = pointer_;
  if (deliver) deliver({.kind = TrayEvent::Kind::click, .button = button, .state = TrayEvent::ButtonState::up});
}

GVariant* SniItem::property(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(content_.id.c_str());
  if (name == "Title") return g_variant_new_string(content_.title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return icon_pixmap_list(content_.icons);
  if (name == "IconName") return g_variant_new_string(content_.icon_name.c_str());
  if (name == "ToolTip") return tooltip_value();
  if (name == "ItemIsMenu") return g_variant_new_boolean(content_.item_is_menu);
  if (name == "Menu") return g_variant_new_object_path(MENU_PATH);
  // Properties without content still answer with an empty value of their declared type, so a host
  // that reads them gets a reply and not an error.
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
      name == "AttentionMovieName")
    return g_variant_new_string("");
  // Every property in ITEM_XML is answered above; null is left for a name that was added there but
  // not here.
  return nullptr;
}

// The fields are icon name, pixmaps, title and description. The text goes in as the title, so "3
// new" gives ("", [], "3 new", ""). The @ takes the ready-made array and consumes its floating
// reference, which leaves nothing to free here.
GVariant* SniItem::tooltip_value() const {
  return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), content_.tooltip.c_str(), "");
}

}  // namespace orvane::desktop::gtk::tray
