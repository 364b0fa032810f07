// The fallback icon for X11 notification areas that speak only XEmbed (a
// system tray owning _NET_SYSTEM_TRAY_S<screen>), with its own popup menu.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "desktop/tray.h"

namespace orvane::desktop::gtk::tray {

class XembedIcon {
 public:
  struct Callbacks {
    std::function<void(const std::string& item_id)> menu_chosen;
    std::function<void(const TrayEvent&)> pointer;
    // The icon was docked into a tray, or left it.
    std::function<void()> embedding_changed;
  };

  // The icon, docking as soon as an X11 tray is there; null when GTK has no X11 display.
  static std::unique_ptr<XembedIcon> create(const TrayConfig& config, const std::string& title, Callbacks callbacks);
  ~XembedIcon();  // the tray drops the icon
  XembedIcon(const XembedIcon&) = delete;
  XembedIcon& operator=(const XembedIcon&) = delete;

  // Shows `text` when the pointer rests on the icon.
  void set_tooltip(const std::string& text);
  // True while a tray shows the icon.
  bool embedded() const;

 private:
  XembedIcon(const TrayConfig& config, Callbacks callbacks);
  void build_icon(const TrayConfig& config, const std::string& title);
  void build_menu(const std::vector<MenuEntry>& entries);
  void popup_menu(GdkEvent* trigger);

  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void on_popup_menu(GtkStatusIcon*, guint, guint, gpointer self);
  static void on_embedded_notify(GObject*, GParamSpec*, gpointer self);
  static void on_item_activate(GtkMenuItem* item, gpointer self);

  Callbacks callbacks_;
  bool menu_on_left_click_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace orvane::desktop::gtk::tray
