// What the X server knows about a program's top-level window, read the way a
// window manager or xprop would.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <optional>
#include <string>

using Display = struct _XDisplay;

namespace orvane::test {

// A top-level window's state as its window manager records it in WM_STATE.
enum class WmState { unset, withdrawn, normal, iconic };

struct Rectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class XServer {
 public:
  // Connects to $DISPLAY; throws when there is none.
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // The top-level window of process `pid`, once it exists, framed by a window manager or not.
  std::optional<unsigned long> find_window(pid_t pid) const;
  // The raw bytes of _NET_WM_NAME.
  std::string title(unsigned long window) const;
  // Position on the screen and size of the window's area.
  Rectangle bounds(unsigned long window) const;
  // The minimum size of WM_NORMAL_HINTS, or nothing when unset.
  std::optional<std::pair<int, int>> minimum_size(unsigned long window) const;
  // True while the window is mapped and on screen.
  bool viewable(unsigned long window) const;
  // What the window manager says of the window; unset while none manages it.
  WmState wm_state(unsigned long window) const;
  // Width and height of the first image of _NET_WM_ICON, or nothing.
  std::optional<std::pair<int, int>> icon_size(unsigned long window) const;
  // True while the keyboard focus is in the window or one of its children.
  bool has_focus(unsigned long window) const;
  std::pair<int, int> screen_size() const;

  // Presses the keys named by `keysyms` ("Control_L", "q") in order and releases
  // them in reverse, as the keyboard would; the focused window gets them.
  void press_keys(std::initializer_list<const char*> keysyms) const;
  // Moves the pointer to (x, y) on the screen and presses and releases `button` there.
  void click(int x, int y, unsigned int button) const;

 private:
  std::optional<unsigned long> cardinal(unsigned long window, const char* property) const;
  bool is_toplevel(unsigned long window) const;
  // The first window of `pid` among the children of `parent`, `depth` levels down at most.
  std::optional<unsigned long> find_child(unsigned long parent, pid_t pid, int depth) const;

  Display* display_;
};

}  // namespace orvane::test
