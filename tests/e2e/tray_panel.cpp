/*
 * Plays the panel's side of the tray protocol over D-Bus. Each function derives the item's bus
 * name from the Shell process and then reads a property, calls a method or subscribes to a signal
 * there. A menu click takes two steps: GetLayout lists the entries, the label picks out a numeric
 * id, and Event or EventGroup sends the click to that id. No id is kept between calls, so a
 * rebuilt menu is read afresh for the next click.
 */
#include "e2e/tray_panel.h"

#include "e2e/shell_desktop.h"

namespace orvane::test {
namespace {

// The id of the top-level menu entry labelled `label` in a GetLayout reply, or -1.
int entry_id(GVariant* layout_reply, const std::string& label) {
  // Child 0 of the reply is the layout's revision and child 1 the root entry, an (id, properties,
  // children) triple.
  const Variant root(g_variant_get_child_value(layout_reply, 1));
  const Variant children(g_variant_get_child_value(root.get(), 2));
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    const Variant boxed(g_variant_get_child_value(children.get(), i));
    const Variant entry(g_variant_get_variant(boxed.get()));
    const Variant properties(g_variant_get_child_value(entry.get(), 1));
    gint32 id = -1;
    g_variant_get_child(entry.get(), 0, "i", &id);
    const gchar* text = nullptr;
    if (g_variant_lookup(properties.get(), "label", "&s", &text) && text == label) return id;
  }
  return -1;
}

}  // namespace

std::string tooltip_text(const ShellProcess& shell) {
  const Variant tooltip = property(tray_item_name(shell), ITEM_PATH, ITEM_INTERFACE, "ToolTip");
  // The type is checked first because reading child 2 with the wrong format is a programming error
  // in GLib, not a failure it reports.
  if (!tooltip || !g_variant_is_of_type(tooltip.get(), G_VARIANT_TYPE("(sa(iiay)ss)"))) return "<no tooltip>";
  const gchar* title = nullptr;
  g_variant_get_child(tooltip.get(), 2, "&s", &title);
  return title;
}

namespace {

// The id of the Shell's top-level menu entry labelled `label`, or -1.
int menu_entry_id(const std::string& item, const std::string& label) {
  const char* names[] = {"label", nullptr};
  // Depth 1 asks for the root's direct children only, so entries of submenus are not found.
  const Reply layout = call(item, MENU_PATH, MENU_INTERFACE, "GetLayout", g_variant_new("(ii^as)", 0, 1, names));
  return layout.value ? entry_id(layout.value.get(), label) : -1;
}

}  // namespace

std::string choose_menu_entry(const ShellProcess& shell, const std::string& label) {
  const std::string item = tray_item_name(shell);
  const int id = menu_entry_id(item, label);
  if (id < 0) return "no entry labelled " + label;
  return call(item, MENU_PATH, MENU_INTERFACE, "Event",
              g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u))
      .error_name;
}

std::string choose_menu_entry_in_one_call(const ShellProcess& shell, const std::string& label, int times) {
  const std::string item = tray_item_name(shell);
  const int id = menu_entry_id(item, label);
  if (id < 0) return "no entry labelled " + label;
  GVariantBuilder events;
  g_variant_builder_init(&events, G_VARIANT_TYPE("a(isvu)"));
  for (int click = 0; click < times; ++click)
    g_variant_builder_add(&events, "(isvu)", id, "clicked", g_variant_new_int32(0), 0u);
  // g_variant_new takes over the builder's contents here, so the builder needs no clearing.
  return call(item, MENU_PATH, MENU_INTERFACE, "EventGroup", g_variant_new("(a(isvu))", &events)).error_name;
}

std::string activate_icon(const ShellProcess& shell) {
  return call(tray_item_name(shell), ITEM_PATH, ITEM_INTERFACE, "Activate", g_variant_new("(ii)", 0, 0)).error_name;
}

std::unique_ptr<SignalCounter> count_tooltip_updates(const ShellProcess& shell) {
  return std::make_unique<SignalCounter>(tray_item_name(shell), ITEM_PATH, ITEM_INTERFACE, "NewToolTip");
}

}  // namespace orvane::test
