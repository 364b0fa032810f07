/*
 * Shows the tray icon through GtkStatusIcon on X11 displays, with a GTK menu built from the same
 * entries. Creation checks the display, builds the menu and then the icon, whose signals are
 * connected last. From there GTK drives the code: its signals reach static handlers that get the
 * object as user data and pass clicks, menu choices and docking changes to the callbacks. The
 * destructor therefore cuts those signals before it takes anything apart.
 */
#include "desktop/gtk/tray/xembed_icon.h"

#include <gdk/gdkx.h>

#include <utility>

#include "desktop/gtk/tray/icon_pixmap.h"
#include "desktop/gtk/tray/utf8_text.h"

// GtkStatusIcon is deprecated since GTK 3.14, yet it is GTK 3's only XEmbed
// tray icon, and this fallback exists for trays that know nothing newer.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace orvane::desktop::gtk::tray {
namespace {

constexpr const char* ITEM_ID_KEY = "orvane-tray-item-id";
constexpr const char* FALLBACK_ICON_NAME = "application-x-executable";

// Gives a new pixbuf that the caller must unreference, or null when there is no usable picture.
// g_bytes_new copies the pixels and the pixbuf holds its own reference to them, so it does not
// depend on the Icon. Rows are packed at four bytes a pixel: a size of 22 gives 88 bytes a row.
GdkPixbuf* pixbuf_of(const Icon& icon) {
  if (icon.size == 0 || !icon_problem(icon).empty()) return nullptr;
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.size, icon.size, icon.size * 4);
  g_bytes_unref(pixels);
  return pixbuf;
}

void deliver_event(const std::function<void(const TrayEvent&)>& pointer, TrayEvent::Button button) {
  const auto deliver = pointer;
  if (deliver) deliver({.kind = TrayEvent::Kind::click, .button = button, .state = TrayEvent::ButtonState::up});
}

}  // namespace

std::unique_ptr<XembedIcon> XembedIcon::create(const TrayConfig& config, const std::string& title,
                                               Callbacks callbacks) {
  // Without GTK or on another backend such as Wayland there is no XEmbed tray to dock in, so the
  // caller gets null before any widget is made.
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  std::unique_ptr<XembedIcon> icon(new XembedIcon(config, std::move(callbacks)));
  // The menu comes first because the icon's click handlers open it.
  icon->build_menu(config.menu);
  icon->build_icon(config, title);
  return icon;
}

// Leaves icon_ and menu_ to the build methods; the destructor uses both, so create() runs both
// before handing the object out.
XembedIcon::XembedIcon(const TrayConfig& config, Callbacks callbacks)
    : callbacks_(std::move(callbacks)), menu_on_left_click_(config.menu_on_left_click) {}

XembedIcon::~XembedIcon() {
  // Disconnected first, so that undocking during the teardown cannot call back into an object
  // being destroyed.
  g_signal_handlers_disconnect_by_data(icon_, this);
  // Unreferencing destroys the docked window, which tells the tray to drop it.
  g_object_unref(icon_);
  // Destroying the menu makes GTK let go of it and its items; the unref then drops the reference
  // taken in build_menu.
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void XembedIcon::build_icon(const TrayConfig& config, const std::string& title) {
  // No gtk_status_icon_set_name: the icon's window exists from here on, and
  // renaming it re-creates the window, which a tray would see leave and return.
  icon_ = gtk_status_icon_new();
  gtk_status_icon_set_title(icon_, valid_utf8(title).c_str());
  if (GdkPixbuf* pixbuf = pixbuf_of(config.icon)) {
    gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
    g_object_unref(pixbuf);
  } else {
    gtk_status_icon_set_from_icon_name(icon_, FALLBACK_ICON_NAME);
  }
  set_tooltip(config.tooltip);
  // "activate" fires on the press; the release is what counts as a click.
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup_menu), this);
  g_signal_connect(icon_, "notify::embedded", G_CALLBACK(on_embedded_notify), this);
}

void XembedIcon::build_menu(const std::vector<MenuEntry>& entries) {
  // A new menu has only a floating reference; sinking it makes this object an owner, as the
  // destructor expects.
  menu_ = g_object_ref_sink(gtk_menu_new());
  for (const auto& entry : entries) {
    GtkWidget* widget = nullptr;
    if (entry.kind == MenuEntry::Kind::separator) {
      widget = gtk_separator_menu_item_new();
    } else {
      // This constructor shows underscores as they are, so the label needs no doubling as it does
      // for dbusmenu.
      widget = gtk_menu_item_new_with_label(valid_utf8(entry.label).c_str());
      // The widget gets its own copy of the id, freed along with it, so the entries need not
      // outlive this loop. Separators get neither an id nor a handler.
      g_object_set_data_full(G_OBJECT(widget), ITEM_ID_KEY, g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate), this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
  }
  gtk_widget_show_all(menu_);
}

void XembedIcon::set_tooltip(const std::string& text) {
  gtk_status_icon_set_tooltip_text(icon_, valid_utf8(text).c_str());
}

bool XembedIcon::embedded() const { return gtk_status_icon_is_embedded(icon_); }

void XembedIcon::popup_menu(GdkEvent* trigger) { gtk_menu_popup_at_pointer(GTK_MENU(menu_), trigger); }

// The right button is left out because the popup-menu signal covers it. Returning FALSE lets GTK
// go on handling the event.
gboolean XembedIcon::on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* icon = static_cast<XembedIcon*>(self);
  if (event->button == GDK_BUTTON_PRIMARY && icon->menu_on_left_click_) {
    icon->popup_menu(reinterpret_cast<GdkEvent*>(event));
  } else if (event->button == GDK_BUTTON_PRIMARY) {
    deliver_event(icon->callbacks_.pointer, TrayEvent::Button::left);
  } else if (event->button == GDK_BUTTON_MIDDLE) {
    deliver_event(icon->callbacks_.pointer, TrayEvent::Button::middle);
  }
  return FALSE;
}

void XembedIcon::on_popup_menu(GtkStatusIcon*, guint, guint, gpointer self) {
  static_cast<XembedIcon*>(self)->popup_menu(nullptr);  // GTK takes the right-button press as the trigger
}

// Docking can happen long after creation, or end when the tray goes away, so the owner is told of
// each change and reads embedded() for the current state.
void XembedIcon::on_embedded_notify(GObject*, GParamSpec*, gpointer self) {
  const auto changed = static_cast<XembedIcon*>(self)->callbacks_.embedding_changed;
  if (changed) changed();
}

// The id was attached to the item in build_menu; the callback is copied so that it stays alive
// while it runs.
void XembedIcon::on_item_activate(GtkMenuItem* item, gpointer self) {
  const auto* item_id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), ITEM_ID_KEY));
  const auto chosen = static_cast<XembedIcon*>(self)->callbacks_.menu_chosen;
  if (item_id != nullptr && chosen) chosen(item_id);
}

}  // namespace orvane::desktop::gtk::tray

G_GNUC_END_IGNORE_DEPRECATIONS
