// orvane_desktop_test_host URL: the GTK desktop with the Shell's configuration,
// its window showing URL instead of the Engine's address, driven by a test.
//
// Line commands on standard input, carried out from a worker thread so that
// every window request crosses over to the event loop:
//   show | hide | unminimize | focus   the window request; "done CMD" or "failed CMD: ERROR"
//   reload                             the Shell's page reload; "done reload"
//   retry                              retries a failed load whose failure page shows; "done retry"
//   down                               puts up the failure page in place of the page shown; "done down"
//   startup_over                       the start-up watch's wait is over: failure pages say
//                                      the service is not running; "done startup_over"
//   navigate URL                       loads URL in the window; "done navigate"
//   eval TAG BODY                      runs BODY as an async function in the page's own
//                                      world; "result TAG JSON" or "error TAG MESSAGE"
//   save PATH | save cancel            answers the oldest save dialog still open; "done save",
//                                      or "failed save: none open"
//   exit CODE                          requests the exit; "failed exit: ERROR" if refused
//   presence                           "presence shown" while a notification area shows
//                                      the tray icon, "presence hidden" while none does,
//                                      "presence unknown" until the desktop knows
// End of input exits with code 0. Events are lines on standard output too:
//   ready                              setup ran, the tray icon exists
//   menu ITEM_ID                       a tray menu item was chosen
//   tray_event KIND BUTTON STATE       the pointer did something over the tray icon
//   loaded URI                         a load finished
//   event close_requested vetoed|allowed
//   event quit_requested               Ctrl+Q in the window
// Window events go to the Shell's own handler: a close request quits (exit 0)
// where no notification area shows the tray icon, and so does Ctrl+Q.
//   bridge PAGE_URL LABEL REQUEST => REPLY
//   open_url URL                       the bridge opened URL (nothing really opens)
//   save_dialog FOLDER NAME            a download asks where to save it (no real dialog opens)
//   download_end ADDRESS PATH          a download ended, saved to PATH, or "-" for nothing
//   context_menu [ENTRY...]            a context menu is about to open with these entries
//                                      (cut, copy, paste, select_all, "-" for a separator,
//                                      action:N for others); none: it does not open
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "desktop/gtk/gtk_backend.h"
#include "desktop/gtk/loop_thread.h"
#include "platform/thread.h"
#include "shell/main_window.h"
#include "shell/service_status.h"
#include "shell/tray_icon.h"
#include "shell/shell_config.h"

namespace {

using namespace orvane;
using desktop::Status;

// What the window's failure page follows, as the start-up watch would end it.
std::shared_ptr<StartupPhase> startup_phase;

void say(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::string text = line;
  for (auto& c : text)
    if (c == '\n') c = ' ';  // one event, one line
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void report_result(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::string> tag(static_cast<std::string*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    say("error " + *tag + " " + (error ? error->message : "no result"));
    if (error) g_error_free(error);
    return;
  }
  char* json = jsc_value_to_json(value, 0);
  say("result " + *tag + " " + (json ? json : "undefined"));
  g_free(json);
  g_object_unref(value);
}

// Runs `action` with the window's web view on the event loop.
Status with_view(desktop::Window& window, const std::function<void(WebKitWebView*)>& action) {
  return desktop::run_on_loop_thread([&] {
    WebKitWebView* view = desktop::gtk::web_view_of(window);
    if (view == nullptr) return Status::failure("no web view");
    action(view);
    return Status::success();
  });
}

Status evaluate(desktop::Window& window, const std::string& tag, const std::string& body) {
  return with_view(window, [&](WebKitWebView* view) {
    webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   report_result, new std::string(tag));
  });
}

// The save dialogs asked for and not answered yet, oldest first; event-loop thread only.
std::deque<desktop::gtk::SaveAnswer> open_save_dialogs;

void ask_where_to_save(GtkWindow*, const desktop::gtk::SaveQuestion& question, desktop::gtk::SaveAnswer answer) {
  open_save_dialogs.push_back(std::move(answer));
  say("save_dialog " + question.folder + " " + question.name);
}

Status answer_save_dialog(const std::string& answer) {
  return desktop::run_on_loop_thread([&] {
    if (open_save_dialogs.empty()) return Status::failure("none open");
    auto reply = std::move(open_save_dialogs.front());
    open_save_dialogs.pop_front();
    reply(answer == "cancel" ? std::nullopt : std::optional<std::string>(answer));
    return Status::success();
  });
}

void report_download(const std::string& address, const std::string& saved_to) {
  say("download_end " + address + " " + (saved_to.empty() ? "-" : saved_to));
}

void report(const std::string& command, const Status& status) {
  say(status.ok() ? "done " + command : "failed " + command + ": " + status.error());
}

void report_presence(desktop::App& app) {
  auto presence = desktop::TrayPresence::unknown;
  (void)desktop::run_on_loop_thread([&] {
    presence = app.tray_presence();
    return Status::success();
  });
  static const char* names[] = {"unknown", "shown", "hidden"};
  say(std::string("presence ") + names[static_cast<int>(presence)]);
}

void obey(const desktop::AppHandle& app, desktop::Window& window, const std::string& line) {
  std::istringstream words(line);
  std::string command, argument;
  words >> command >> std::ws;
  std::getline(words, argument);
  if (command == "show") return report(command, window.show());
  if (command == "hide") return report(command, window.hide());
  if (command == "unminimize") return report(command, window.unminimize());
  if (command == "focus") return report(command, window.set_focus());
  if (command == "reload") return reload_page(window), say("done reload");
  if (command == "retry") return report(command, window.retry_failed_load());
  if (command == "down") return report(command, window.show_failure_page());
  if (command == "startup_over") return startup_phase->end(), say("done startup_over");
  if (command == "navigate")
    return report(command,
                  with_view(window, [&](WebKitWebView* view) { webkit_web_view_load_uri(view, argument.c_str()); }));
  if (command == "eval") {
    const auto space = argument.find(' ');
    const std::string tag = argument.substr(0, space);
    const Status started = evaluate(window, tag, space == std::string::npos ? "" : argument.substr(space + 1));
    if (!started.ok()) say("error " + tag + " " + started.error());
    return;
  }
  if (command == "save") return report(command, answer_save_dialog(argument));
  if (command == "exit") return report(command, app->request_exit(std::atoi(argument.c_str())));
  if (command == "presence") return report_presence(*app);
  say("unknown command: " + command);
}

void read_commands(const desktop::AppHandle& app, const desktop::WindowHandle& window) {
  for (std::string line; std::getline(std::cin, line);)
    if (!line.empty()) obey(app, *window, line);
  (void)app->request_exit(0);
}

// Every view the window gets, the first and those after a release.
void report_loads(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) say(std::string("loaded ") + webkit_web_view_get_uri(view));
                   }),
                   nullptr);
}

std::string tray_event_line(const desktop::TrayEvent& event) {
  static const char* kinds[] = {"click", "double_click", "enter", "move", "leave"};
  static const char* buttons[] = {"left", "right", "middle"};
  static const char* states[] = {"down", "up"};
  return std::string("tray_event ") + kinds[static_cast<int>(event.kind)] + " " +
         buttons[static_cast<int>(event.button)] + " " + states[static_cast<int>(event.state)];
}

// The Shell's tray icon and menu, with handlers that only report.
Status create_tray(const desktop::AppHandle& app) {
  const ShellConfig config;
  using desktop::MenuEntry;
  return app->create_tray({
      .id = TRAY_ICON_ID,
      .icon = config.window_icon,
      .tooltip = config.windows.front().title,
      .menu = {MenuEntry::item("show", "显示主窗口"), MenuEntry::separator(),
               MenuEntry::item("quit", "退出（服务后台保留）")},
      .menu_on_left_click = false,
      .on_menu_event = [](const desktop::AppHandle&, const std::string& id) { say("menu " + id); },
      .on_tray_event = [](const desktop::AppHandle&, const desktop::TrayEvent& event) { say(tray_event_line(event)); },
  });
}

Status set_up(const desktop::AppHandle& app) {
  const auto window = app->window(MAIN_WINDOW);
  if (!window) return Status::failure("no main window");
  if (const Status tray = create_tray(app); !tray.ok()) return tray;
  if (!platform::start_detached_thread([app, window] { read_commands(app, window); }))
    return Status::failure("no thread for the commands");
  say("ready");
  return Status::success();
}

void on_window_event(const desktop::AppHandle& app, desktop::Window& window, desktop::WindowEvent& event) {
  using Kind = desktop::WindowEvent::Kind;
  // Said first: the Shell's handler may end the process.
  if (event.kind() == Kind::quit_requested) say("event quit_requested");
  handle_window_event(app, window, event);
  if (event.kind() == Kind::close_requested)
    say(std::string("event close_requested ") + (event.close_vetoed() ? "vetoed" : "allowed"));
}

bool record_open_url(const std::string& url) {
  say("open_url " + url);
  return true;
}

std::string context_entry_name(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return "-";
  switch (const auto action = webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return "cut";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return "copy";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return "paste";
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return "select_all";
    default:
      return "action:" + std::to_string(static_cast<int>(action));
  }
}

void report_context_menu(WebKitContextMenu* menu) {
  std::string line = "context_menu";
  for (GList* link = webkit_context_menu_get_items(menu); link != nullptr; link = link->next)
    line += " " + context_entry_name(static_cast<WebKitContextMenuItem*>(link->data));
  say(line);
}

void report_bridge(const desktop::bridge::Sender& sender, std::string_view request, const std::string& reply) {
  say("bridge " + sender.page_url + " " + sender.window_label + " " + std::string(request) + " => " + reply);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: orvane_desktop_test_host URL\n", stderr);
    return 2;
  }
  // The host runs on a virtual screen: no accessibility bus, and WebKit's quicker first paint there.
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  // As the Shell's run reads it, ORVANE_RELEASE_HIDDEN_AFTER included.
  ShellConfig config = read_shell_config();
  config.windows.front().url = argv[1];
  startup_phase = config.startup_phase;
  desktop::AppHooks hooks{.setup = set_up, .on_window_event = on_window_event, .open_links_externally = true};
  const Status failure = desktop::gtk::run_application(config, std::move(hooks),
                                                       {.open_url = record_open_url,
                                                        .on_bridge_request = report_bridge,
                                                        .on_context_menu = report_context_menu,
                                                        .save_dialog = ask_where_to_save,
                                                        .on_download = report_download,
                                                        .on_web_view = report_loads});
  std::fprintf(stderr, "failed to run the application: %s\n", failure.error().c_str());
  return 1;
}
