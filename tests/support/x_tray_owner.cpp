// A minimal X11 system tray for tests: owns _NET_SYSTEM_TRAY_S<screen>, docks
// the icons that ask for it and plays a user's pointer and keys over them.
// Standard output, one line each: "ready", "docked <window>", "undocked <window>",
// "docked-count <n>", "done <command>", "no-grab".
// Standard input, one command a line: "count"; "press <button>", "release
// <button>", "click <button>" over the newest icon; "key <keysym name>" once a
// popup holds the keyboard. End of input ends the program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr long SYSTEM_TRAY_REQUEST_DOCK = 0;
constexpr long XEMBED_EMBEDDED_NOTIFY = 0;
constexpr long XEMBED_VERSION = 0;

struct TrayOwner {
  Display* display = nullptr;
  Window window = 0;
  Atom opcode = 0;
  Atom xembed = 0;
  std::vector<Window> docked;
};

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Icons may vanish before we act on their request; that is no reason to stop.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

XEvent client_message(Window window, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  const long data[] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  return event;
}

bool take_selection(TrayOwner& tray) {
  const int screen = DefaultScreen(tray.display);
  const Window root = RootWindow(tray.display, screen);
  const Atom selection = XInternAtom(tray.display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
  tray.window = XCreateSimpleWindow(tray.display, root, 0, 0, 200, 40, 0, 0, 0);
  XSelectInput(tray.display, tray.window, SubstructureNotifyMask | PropertyChangeMask);
  XMapWindow(tray.display, tray.window);
  XSetSelectionOwner(tray.display, selection, tray.window, CurrentTime);
  if (XGetSelectionOwner(tray.display, selection) != tray.window) return false;
  // Icons started before us learn of the new tray from this broadcast.
  XEvent manager = client_message(root, XInternAtom(tray.display, "MANAGER", False), CurrentTime,
                                  static_cast<long>(selection), static_cast<long>(tray.window), 0, 0);
  XSendEvent(tray.display, root, False, StructureNotifyMask, &manager);
  XSync(tray.display, False);
  return true;
}

void dock(TrayOwner& tray, Window icon) {
  // GTK may ask again (when it sees the tray's MANAGER broadcast); one icon stays one icon.
  if (std::find(tray.docked.begin(), tray.docked.end(), icon) != tray.docked.end()) return;
  XSelectInput(tray.display, icon, StructureNotifyMask);
  // As every embedder must: should this tray end, the icon's window goes back to
  // the root instead of dying with ours.
  XAddToSaveSet(tray.display, icon);
  XReparentWindow(tray.display, icon, tray.window, 0, 0);
  XMapRaised(tray.display, icon);
  XEvent notify = client_message(icon, tray.xembed, CurrentTime, XEMBED_EMBEDDED_NOTIFY, 0,
                                 static_cast<long>(tray.window), XEMBED_VERSION);
  XSendEvent(tray.display, icon, False, NoEventMask, &notify);
  XSync(tray.display, False);
  tray.docked.push_back(icon);
  say("docked " + std::to_string(icon));
}

void undock(TrayOwner& tray, Window icon) {
  for (auto it = tray.docked.begin(); it != tray.docked.end(); ++it) {
    if (*it != icon) continue;
    tray.docked.erase(it);
    return say("undocked " + std::to_string(icon));
  }
}

void handle_x_event(TrayOwner& tray, const XEvent& event) {
  if (event.type == ClientMessage && event.xclient.message_type == tray.opcode &&
      event.xclient.data.l[1] == SYSTEM_TRAY_REQUEST_DOCK)
    dock(tray, static_cast<Window>(event.xclient.data.l[2]));
  else if (event.type == DestroyNotify)
    undock(tray, event.xdestroywindow.window);
  else if (event.type == ReparentNotify && event.xreparent.parent != tray.window)
    undock(tray, event.xreparent.window);
}

void drain_x_events(TrayOwner& tray) {
  // Take in what the server already knows before acting on a command.
  XSync(tray.display, False);
  while (XPending(tray.display) > 0) {
    XEvent event;
    XNextEvent(tray.display, &event);
    handle_x_event(tray, event);
  }
}

void point_at_newest_icon(const TrayOwner& tray) {
  if (tray.docked.empty()) return;
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(tray.display, tray.docked.back(), &root, &x, &y, &width, &height, &border, &depth);
  XTranslateCoordinates(tray.display, tray.docked.back(), root, static_cast<int>(width / 2),
                        static_cast<int>(height / 2), &x, &y, &child);
  XTestFakeMotionEvent(tray.display, -1, x, y, CurrentTime);
}

// The server's clock now, read from the time stamp of a property change.
Time server_time(const TrayOwner& tray) {
  const Atom probe = XInternAtom(tray.display, "ORVANE_TIME_PROBE", False);
  XChangeProperty(tray.display, tray.window, probe, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(tray.display, tray.window, PropertyChangeMask, &event);
  return event.xproperty.time;
}

// Whether another client holds the keyboard, asked without taking it: a grab
// stamped in the future fails as "invalid time" unless the keyboard is already
// held, and a real grab attempt here could make the popup's own grab fail.
bool keyboard_held_by_another(const TrayOwner& tray) {
  constexpr Time AN_HOUR_AHEAD = 3'600'000;
  const int result =
      XGrabKeyboard(tray.display, tray.window, False, GrabModeAsync, GrabModeAsync, server_time(tray) + AN_HOUR_AHEAD);
  if (result == GrabSuccess) XUngrabKeyboard(tray.display, CurrentTime);
  return result == AlreadyGrabbed;
}

// A popup takes the keyboard when it opens; keys sent before would go elsewhere.
bool wait_for_keyboard_grab(const TrayOwner& tray) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    if (keyboard_held_by_another(tray)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void send_key(const TrayOwner& tray, const std::string& name) {
  if (!wait_for_keyboard_grab(tray)) return say("no-grab");
  const KeyCode code = XKeysymToKeycode(tray.display, XStringToKeysym(name.c_str()));
  XTestFakeKeyEvent(tray.display, code, True, CurrentTime);
  XTestFakeKeyEvent(tray.display, code, False, CurrentTime);
  XSync(tray.display, False);
  say("done key " + name);
}

void run_command(TrayOwner& tray, const std::string& line) {
  std::istringstream words(line);
  std::string verb, argument;
  words >> verb >> argument;
  drain_x_events(tray);
  if (verb == "count") return say("docked-count " + std::to_string(tray.docked.size()));
  if (verb == "key") return send_key(tray, argument);
  const unsigned button = static_cast<unsigned>(std::atoi(argument.c_str()));
  if (verb != "press" && verb != "release" && verb != "click") return;
  point_at_newest_icon(tray);
  if (verb != "release") XTestFakeButtonEvent(tray.display, button, True, CurrentTime);
  if (verb != "press") XTestFakeButtonEvent(tray.display, button, False, CurrentTime);
  XSync(tray.display, False);
  say("done " + line);
}

// False at the end of input.
bool read_commands(TrayOwner& tray, std::string& pending) {
  char buffer[256];
  const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got <= 0) return false;
  pending.append(buffer, static_cast<std::size_t>(got));
  for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
    run_command(tray, pending.substr(0, end));
    pending.erase(0, end + 1);
  }
  return true;
}

}  // namespace

int main() {
  TrayOwner tray;
  tray.display = XOpenDisplay(nullptr);
  if (tray.display == nullptr) return say("error cannot open the X display"), 1;
  XSetErrorHandler(ignore_x_errors);
  tray.opcode = XInternAtom(tray.display, "_NET_SYSTEM_TRAY_OPCODE", False);
  tray.xembed = XInternAtom(tray.display, "_XEMBED", False);
  if (!take_selection(tray)) return say("error another tray owns the selection"), 1;
  say("ready");
  std::string pending;
  pollfd fds[] = {{ConnectionNumber(tray.display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    drain_x_events(tray);
    if (poll(fds, 2, -1) < 0) continue;
    if ((fds[1].revents & (POLLIN | POLLHUP)) != 0 && !read_commands(tray, pending)) break;
  }
  XCloseDisplay(tray.display);
  return 0;
}
