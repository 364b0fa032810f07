#include "desktop/gtk/tray/notify_icon.h"

#include <unistd.h>

#include <atomic>
#include <utility>

#include "desktop/gtk/tray/dbus_menu.h"
#include "desktop/gtk/tray/desktop_notification.h"
#include "desktop/gtk/tray/icon_pixmap.h"
#include "desktop/gtk/tray/icon_sizes.h"
#include "desktop/gtk/tray/session_bus.h"
#include "desktop/gtk/tray/sni_item.h"
#include "desktop/gtk/tray/watcher_link.h"
#include "desktop/gtk/tray/xembed_icon.h"

namespace orvane::desktop::gtk {
namespace {

// Hosts tell items apart by bus name, so each icon of the process gets its own number.
std::string next_item_bus_name() {
  static std::atomic<int> icons_created{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++icons_created);
}

// The picture at the panels' sizes where its SVG can be drawn, else the bitmap alone.
std::vector<Icon> item_icons(const TrayConfig& config) {
  std::vector<Icon> drawn = tray::draw_at_sizes(config.scalable_icon, tray::PANEL_ICON_SIZES);
  if (!drawn.empty()) return drawn;
  if (config.icon.size == 0) return {};
  return {config.icon};
}

}  // namespace

Result<std::unique_ptr<NotifyIcon>> NotifyIcon::create(const TrayConfig& config, const std::string& title,
                                                       Handlers handlers) {
  if (std::string problem = tray::icon_problem(config.icon); !problem.empty()) return problem;
  std::unique_ptr<NotifyIcon> tray(new NotifyIcon(config, title, std::move(handlers)));
  if (const Status started = tray->start(); !started.ok()) return started.error();
  return tray;
}

NotifyIcon::NotifyIcon(const TrayConfig& config, std::string title, Handlers handlers)
    : config_{.id = config.id,
              .icon = config.icon,
              .scalable_icon = config.scalable_icon,
              .icon_name = config.icon_name,
              .tooltip = config.tooltip,
              .menu = config.menu,
              .menu_on_left_click = config.menu_on_left_click},
      title_(std::move(title)),
      handlers_(std::move(handlers)) {
  // Missing handlers become no-ops, so delivering never has to ask.
  if (!handlers_.menu_chosen) handlers_.menu_chosen = [](const std::string&) {};
  if (!handlers_.pointer) handlers_.pointer = [](const TrayEvent&) {};
  if (!handlers_.presence_changed) handlers_.presence_changed = [](Presence) {};
}

// Members go in reverse order: the XEmbed icon and the watch first, the connection last.
NotifyIcon::~NotifyIcon() = default;

Status NotifyIcon::start() {
  auto bus = tray::SessionBus::connect();
  if (!bus) return Status::failure(bus.error());
  bus_ = std::move(*bus);
  std::vector<Icon> icons = item_icons(config_);
  // GtkStatusIcon and notification services scale one picture to their own size: the largest scales best.
  if (!icons.empty()) config_.icon = icons.back();
  theme_icon_ = tray::theme_has_icon(config_.icon_name) ? config_.icon_name : "";
  const tray::ItemContent content{.id = config_.id,
                                  .title = title_,
                                  .icons = std::move(icons),
                                  .icon_name = theme_icon_,
                                  .tooltip = config_.tooltip,
                                  .item_is_menu = config_.menu_on_left_click};
  auto item = tray::SniItem::export_on(bus_->connection, content, [this](const TrayEvent& e) { handlers_.pointer(e); });
  if (!item) return Status::failure(item.error());
  item_ = std::move(*item);
  auto menu = tray::DbusMenu::export_on(bus_->connection, config_.menu,
                                        [this](const std::string& id) { handlers_.menu_chosen(id); });
  if (!menu) return Status::failure(menu.error());
  menu_ = std::move(*menu);
  // Owned only once the objects exist: hosts read them as soon as they see the name.
  const std::string bus_name = next_item_bus_name();
  if (const Status owned = bus_->own_name(bus_name); !owned.ok()) return owned;
  watcher_ = std::make_unique<tray::WatcherLink>(bus_->connection, bus_name,
                                                 [this](bool sni_shown) { on_host_answer(sni_shown); });
  return Status::success();
}

void NotifyIcon::set_tooltip(const std::string& text) {
  config_.tooltip = text;
  item_->set_tooltip(text);
  if (xembed_) xembed_->set_tooltip(text);
}

Status NotifyIcon::notify(const Notification& notification) {
  // The program name is the application's identifier, which names its .desktop
  // file: the service can tie the notification to the installed application.
  const gchar* program = g_get_prgname();
  tray::send_notification(bus_->connection,
                          {.app_name = title_,
                           .icon_name = theme_icon_,
                           .desktop_entry = program != nullptr ? program : "",
                           .image = config_.icon},
                          notification);
  return Status::success();
}

NotifyIcon::Presence NotifyIcon::presence() const { return presence_; }

bool NotifyIcon::settled() const { return watcher_ && watcher_->answered(); }

void NotifyIcon::on_host_answer(bool sni_shown) {
  // One icon at a time: a panel showing the item replaces the XEmbed icon.
  if (sni_shown) {
    xembed_.reset();
  } else if (!xembed_) {
    xembed_ = tray::XembedIcon::create(config_, title_,
                                       {.menu_chosen = [this](const std::string& id) { handlers_.menu_chosen(id); },
                                        .pointer = [this](const TrayEvent& e) { handlers_.pointer(e); },
                                        .embedding_changed = [this] { update_presence(); }});
  }
  update_presence();
}

void NotifyIcon::update_presence() {
  Presence now = Presence::hidden;
  if (watcher_ && watcher_->shown())
    now = Presence::status_notifier;
  else if (xembed_ && xembed_->embedded())
    now = Presence::xembed;
  if (now == presence_) return;
  presence_ = now;
  handlers_.presence_changed(now);
}

}  // namespace orvane::desktop::gtk
