/*
 * Answers dbusmenu queries from a flat list of entries, where id 0 is the root and id n is the
 * entry at index n - 1. Layouts, property dictionaries and single lookups all draw on one function
 * that builds the full property set of an item. Since it creates every value up front, its callers
 * must release those they do not hand on. A filter narrows the result by testing one bit per known
 * name.
 */
#include "desktop/gtk/tray/menu_layout.h"

#include <array>
#include <utility>

#include "desktop/gtk/tray/utf8_text.h"

namespace orvane::desktop::gtk::tray {
namespace {

using Property = std::pair<const char*, GVariant*>;

// Every property name an entry or the root can have.
constexpr std::array<std::string_view, 5> KNOWN_PROPERTIES = {"children-display", "type", "label", "enabled",
                                                              "visible"};

// The bit of a known property name; 0 for any other name.
unsigned property_bit(std::string_view name) {
  // The bit follows the array position: "label" at index 2 gives 1 << 2 = 4.
  for (std::size_t i = 0; i < KNOWN_PROPERTIES.size(); ++i)
    if (KNOWN_PROPERTIES[i] == name) return 1u << i;
  return 0;
}

// A null entry stands for the root. The values are floating, and the caller must consume or
// release each one.
std::vector<Property> all_properties(const MenuEntry* entry) {
  if (entry == nullptr) return {{"children-display", g_variant_new_string("submenu")}};
  if (entry->kind == MenuEntry::Kind::separator)
    return {{"type", g_variant_new_string("separator")}, {"visible", g_variant_new_boolean(true)}};
  // The label is made valid UTF-8 first because g_variant_new_string accepts nothing else.
  return {{"label", g_variant_new_string(dbusmenu_label(valid_utf8(entry->label)).c_str())},
          {"enabled", g_variant_new_boolean(true)},
          {"visible", g_variant_new_boolean(true)}};
}

}  // namespace

void PropertyFilter::ask_for(std::string_view name) {
  // Set even for an unknown name, so a filter naming only unknown properties passes nothing
  // instead of everything.
  named_ = true;
  asked_ |= property_bit(name);
}

bool PropertyFilter::wants(std::string_view name) const { return !named_ || (asked_ & property_bit(name)) != 0; }

MenuLayout::MenuLayout(std::vector<MenuEntry> entries) : entries_(std::move(entries)) {}

// With three entries, ids 0 to 3 exist.
bool MenuLayout::has(int id) const { return id >= 0 && static_cast<std::size_t>(id) <= entries_.size(); }

const MenuEntry* MenuLayout::entry(int id) const {
  return id > 0 && has(id) ? &entries_[static_cast<std::size_t>(id) - 1] : nullptr;
}

std::vector<int> MenuLayout::ids() const {
  std::vector<int> ids;
  for (int id = 0; has(id); ++id) ids.push_back(id);
  return ids;
}

std::size_t MenuLayout::id_count() const { return entries_.size() + 1; }

GVariant* MenuLayout::layout(int id, int depth, const PropertyFilter& names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // Only the root has children, so the recursion ends one level down. Depth 0 leaves them out, and
  // -1 becomes -2 for the children, never reaching a limit.
  if (id == 0 && depth != 0) {
    for (int child = 1; has(child); ++child) g_variant_builder_add(&children, "v", layout(child, depth - 1, names));
  }
  return g_variant_new("(i@a{sv}av)", id, properties(id, names), &children);
}

// An unknown id would look like the root here, since entry() returns null for both; hence the id
// must exist.
GVariant* MenuLayout::properties(int id, const PropertyFilter& names) const {
  GVariantBuilder dict;
  g_variant_builder_init(&dict, G_VARIANT_TYPE("a{sv}"));
  for (const auto& [name, value] : all_properties(entry(id))) {
    // The builder takes over a floating value; a filtered one is sunk and then unreferenced, which
    // frees it.
    if (names.wants(name))
      g_variant_builder_add(&dict, "{sv}", name, value);
    else
      g_variant_unref(g_variant_ref_sink(value));
  }
  return g_variant_builder_end(&dict);
}

GVariant* MenuLayout::property(int id, std::string_view name) const {
  GVariant* found = nullptr;
  // The loop runs on after a match so that the remaining values are released too.
  for (const auto& [candidate, value] : all_properties(entry(id))) {
    if (found == nullptr && name == candidate)
      found = value;
    else
      g_variant_unref(g_variant_ref_sink(value));
  }
  return found;
}

std::string dbusmenu_label(const std::string& label) {
  std::string escaped;
  // Going byte by byte is fine in UTF-8, where '_' never occurs inside a multibyte character;
  // "a_b" becomes "a__b".
  for (const char c : label) {
    escaped += c;
    if (c == '_') escaped += '_';
  }
  return escaped;
}

}  // namespace orvane::desktop::gtk::tray
