/*
 * Answers questions about other programs' windows over one X connection, held from constructor to
 * destructor, and plays keys and clicks through the XTest extension. Some answers come from window
 * properties, fetched by read_property, and others from Xlib's attribute, hint, tree and focus
 * calls. find_window searches the tree from the root by process id and window type, and gives the
 * id that the other window queries take.
 */
#include "support/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <vector>

namespace orvane::test {
namespace {

// One property's raw value, released with the object.
struct Property {
  unsigned char* data = nullptr;
  // Counted in units of format bits, not in bytes.
  unsigned long items = 0;
  int format = 0;
  ~Property() {
    if (data != nullptr) XFree(data);
  }
};

// A missing property leaves data null and gives false. An empty one, or one of another type, can
// give true with no items, so callers that read a value check items as well.
bool read_property(Display* display, unsigned long window, const char* name, Atom type, Property& out) {
  Atom actual_type = 0;
  unsigned long remaining = 0;
  const Atom atom = XInternAtom(display, name, False);
  // The length limit counts 32-bit units, so at most 4 MiB of the value is fetched.
  return XGetWindowProperty(display, window, atom, 0, 1 << 20, False, type, &actual_type, &out.format, &out.items,
                            &remaining, &out.data) == Success &&
         out.data != nullptr;
}

}  // namespace

XServer::XServer() : display_(XOpenDisplay(nullptr)) {
  // A constructor that throws never gets its destructor run, so XCloseDisplay is not called with
  // null.
  if (display_ == nullptr) throw std::runtime_error("no X display");
}

XServer::~XServer() { XCloseDisplay(display_); }

std::optional<unsigned long> XServer::cardinal(unsigned long window, const char* property) const {
  Property value;
  if (!read_property(display_, window, property, XA_CARDINAL, value) || value.items == 0) return std::nullopt;
  return *reinterpret_cast<unsigned long*>(value.data);  // format 32 comes as longs
}

// GTK's client leader window shares the pid and the name; only real
// top-level windows get a window type.
bool XServer::is_toplevel(unsigned long window) const {
  Property type;
  return read_property(display_, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, type) && type.items > 0;
}

std::optional<unsigned long> XServer::find_child(unsigned long parent, pid_t pid, int depth) const {
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (depth == 0 || !XQueryTree(display_, parent, &root, &up, &children, &count)) return std::nullopt;
  std::optional<unsigned long> found;
  // Looks at all direct children before going deeper, so a direct child wins over a descendant of
  // an earlier sibling. A depth of 3 from the root covers its children, their children and one
  // level more; at depth 0 the search ends.
  for (unsigned int i = 0; i < count && !found; ++i)
    if (cardinal(children[i], "_NET_WM_PID") == static_cast<unsigned long>(pid) && is_toplevel(children[i]))
      found = children[i];
  for (unsigned int i = 0; i < count && !found; ++i) found = find_child(children[i], pid, depth - 1);
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<unsigned long> XServer::find_window(pid_t pid) const {
  // A window manager puts each top-level window in a frame of its own, a level or two down.
  return find_child(DefaultRootWindow(display_), pid, 3);
}

std::string XServer::title(unsigned long window) const {
  Property value;
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  if (!read_property(display_, window, "_NET_WM_NAME", utf8, value)) return {};
  return std::string(reinterpret_cast<char*>(value.data), value.items);
}

Rectangle XServer::bounds(unsigned long window) const {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  // The position in attributes is relative to the parent, which may be a window manager's frame,
  // so the window's own origin is translated to root coordinates instead.
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

std::optional<std::pair<int, int>> XServer::minimum_size(unsigned long window) const {
  XSizeHints hints{};
  long supplied = 0;
  // The hints can be present without a minimum size; the PMinSize flag tells whether those two
  // fields were set.
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) return std::nullopt;
  return std::pair{hints.min_width, hints.min_height};
}

bool XServer::viewable(unsigned long window) const {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

WmState XServer::wm_state(unsigned long window) const {
  Property state;
  const Atom type = XInternAtom(display_, "WM_STATE", False);
  if (!read_property(display_, window, "WM_STATE", type, state) || state.items == 0) return WmState::unset;
  switch (*reinterpret_cast<long*>(state.data)) {  // format 32 comes as longs
    case WithdrawnState:
      return WmState::withdrawn;
    case NormalState:
      return WmState::normal;
    case IconicState:
      return WmState::iconic;
    default:
      return WmState::unset;
  }
}

std::optional<std::pair<int, int>> XServer::icon_size(unsigned long window) const {
  Property icon;
  // Each image in the property starts with its width and height, so fewer than two items hold no
  // size.
  if (!read_property(display_, window, "_NET_WM_ICON", XA_CARDINAL, icon) || icon.items < 2) return std::nullopt;
  const auto* values = reinterpret_cast<unsigned long*>(icon.data);
  return std::pair{static_cast<int>(values[0]), static_cast<int>(values[1])};
}

bool XServer::has_focus(unsigned long window) const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // Walks up from the focused window, since the focus may sit on a descendant of the window asked
  // about. No focus (0) and PointerRoot name no particular window and give false at once.
  for (Window current = focus; current != 0 && current != PointerRoot;) {
    if (current == window) return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, current, &root, &parent, &children, &count)) return false;
    if (children != nullptr) XFree(children);
    // A parent equal to the root means the top of the program's own tree, or its frame, has been
    // checked, and 0 ends the loop.
    current = parent == root ? 0 : parent;
  }
  return false;
}

std::pair<int, int> XServer::screen_size() const {
  return {DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
}

void XServer::press_keys(std::initializer_list<const char*> keysyms) const {
  std::vector<KeyCode> codes;
  for (const char* name : keysyms) codes.push_back(XKeysymToKeycode(display_, XStringToKeysym(name)));
  // All keys go down before the first comes up, so modifiers act on the later keys: Control_L and
  // q give Control down, q down, q up, Control up.
  for (const KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display_, *code, False, CurrentTime);
  // Sends the buffered events and waits until the server has processed them; the receiving program
  // may still have to handle them.
  XSync(display_, False);
}

void XServer::click(int x, int y, unsigned int button) const {
  // Screen -1 means the one the pointer is on. The move comes first because button events take
  // effect at the pointer's current position.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XSync(display_, False);
}

}  // namespace orvane::test
