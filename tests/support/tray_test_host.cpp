// A program that shows the Shell's tray icon through the GTK desktop's tray and
// reports what it delivers, for tests that drive it over D-Bus and X11.
//
// Standard output, one line each: "ready", "error <cause>", "menu <item id>",
// "event <kind> <button> <state>", "presence <hidden|sni|xembed>", "tooltip-set",
// "notified". Standard input, one command a line: "tooltip <text>",
// "notify <title>|<body>" (a notification), "presence", "quit", and
// "create" when started with --deferred (the tray is then made on command only).
// The icon is 16x16 with pixel (x, y) = RGBA (x, y, 0xAB, 0xCD); with
// --scalable FILE the tray also gets FILE's SVG, and with --icon-name NAME that
// theme icon name.
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/gtk/tray/notify_icon.h"

namespace {

using orvane::desktop::Icon;
using orvane::desktop::MenuEntry;
using orvane::desktop::TrayConfig;
using orvane::desktop::TrayEvent;
using orvane::desktop::gtk::NotifyIcon;

struct Host {
  bool deferred = false;
  std::string scalable_icon;
  std::string icon_name;
  GMainLoop* loop = nullptr;
  std::unique_ptr<NotifyIcon> tray;
  int exit_code = 0;
};

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

Icon test_icon() {
  Icon icon{.size = 16, .rgba = {}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      icon.rgba.insert(icon.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0xAB, 0xCD});
  return icon;
}

// The Shell's tray, as shell/tray_menu.cpp describes it.
TrayConfig shell_tray_config() {
  return {
      .id = "orvane-main-tray",
      .icon = test_icon(),
      .tooltip = "Orvane 星禾引擎",
      .menu = {MenuEntry::item("show", "显示主窗口"), MenuEntry::separator(), MenuEntry::item("svc_start", "启动服务"),
               MenuEntry::item("svc_stop", "停止服务"), MenuEntry::item("svc_restart", "重启服务"),
               MenuEntry::separator(), MenuEntry::item("quit", "退出（服务后台保留）")},
      .menu_on_left_click = false};
}

std::string presence_name(NotifyIcon::Presence presence) {
  if (presence == NotifyIcon::Presence::status_notifier) return "sni";
  if (presence == NotifyIcon::Presence::xembed) return "xembed";
  return "hidden";
}

std::string event_line(const TrayEvent& event) {
  static const char* kinds[] = {"click", "double_click", "enter", "move", "leave"};
  static const char* buttons[] = {"left", "right", "middle"};
  static const char* states[] = {"down", "up"};
  return std::string("event ") + kinds[static_cast<int>(event.kind)] + " " + buttons[static_cast<int>(event.button)] +
         " " + states[static_cast<int>(event.state)];
}

void create_tray(Host& host) {
  TrayConfig config = shell_tray_config();
  config.scalable_icon = host.scalable_icon;
  config.icon_name = host.icon_name;
  auto created =
      NotifyIcon::create(config, "Orvane",
                         {.menu_chosen = [](const std::string& id) { say("menu " + id); },
                          .pointer = [](const TrayEvent& event) { say(event_line(event)); },
                          .presence_changed = [](NotifyIcon::Presence p) { say("presence " + presence_name(p)); }});
  if (created) {
    host.tray = std::move(*created);
    return say("ready");
  }
  say("error " + created.error());
  host.exit_code = 1;
  g_main_loop_quit(host.loop);
}

void run_command(Host& host, const std::string& line) {
  if (line == "create" && !host.tray) return create_tray(host);
  if (line == "quit") return g_main_loop_quit(host.loop);
  if (!host.tray) return;
  if (line.rfind("tooltip ", 0) == 0) {
    host.tray->set_tooltip(line.substr(std::strlen("tooltip ")));
    return say("tooltip-set");
  }
  if (line.rfind("notify ", 0) == 0) {
    const std::string text = line.substr(std::strlen("notify "));
    const auto bar = text.find('|');
    (void)host.tray->notify(
        {.title = text.substr(0, bar), .body = bar == std::string::npos ? "" : text.substr(bar + 1)});
    return say("notified");
  }
  if (line == "presence") say("presence " + presence_name(host.tray->presence()));
}

struct Command {
  Host* host;
  std::string line;
};

// Reads commands on its own thread and hands each to the main loop, as the
// desktop marshals requests from worker threads.
void read_commands(Host* host) {
  std::string line;
  while (std::getline(std::cin, line)) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) {
          auto* command = static_cast<Command*>(data);
          run_command(*command->host, command->line);
          return G_SOURCE_REMOVE;
        },
        new Command{host, line}, [](gpointer data) { delete static_cast<Command*>(data); });
  }
  g_main_context_invoke(
      nullptr,
      [](gpointer data) {
        g_main_loop_quit(static_cast<Host*>(data)->loop);
        return G_SOURCE_REMOVE;
      },
      host);
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display the tray still speaks D-Bus; only the XEmbed fallback needs GTK.
  gtk_init_check(&argc, &argv);
  Host host;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--deferred") host.deferred = true;
    if (argument == "--scalable" && i + 1 < argc) {
      std::ifstream file(argv[++i], std::ios::binary);
      host.scalable_icon = (std::ostringstream() << file.rdbuf()).str();
    }
    if (argument == "--icon-name" && i + 1 < argc) host.icon_name = argv[++i];
  }
  // Owned by this thread for the whole run: g_main_context_invoke from the
  // reader then always queues, where it would otherwise run the command in the
  // reader's thread whenever the loop is not iterating (before it starts, after it ends).
  g_main_context_acquire(g_main_context_default());
  host.loop = g_main_loop_new(nullptr, FALSE);
  if (!host.deferred) create_tray(host);
  if (host.exit_code == 0) {
    std::thread(read_commands, &host).detach();
    g_main_loop_run(host.loop);
  }
  host.tray.reset();
  return host.exit_code;
}
