// wait_for_paint WINDOW [SECONDS]: waits until the X window WINDOW (a decimal
// or 0x-prefixed id) is on screen and blank, then until something is painted
// in it, and prints the CLOCK_MONOTONIC time of that paint in seconds. Blank
// is one colour along the window's middle row and column; painted is more
// than one. A window never seen blank cannot tell its first paint: exit 1, as
// after SECONDS (default 30) without a paint.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// How many colours a strip of the window shows: 0 (unreadable), 1 or 2 (more).
int colours_in(Display* display, Window window, int x, int y, unsigned width, unsigned height) {
  XImage* strip = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
  if (strip == nullptr) return 0;
  const unsigned long first = XGetPixel(strip, 0, 0);
  int colours = 1;
  for (unsigned i = 0; i < width * height && colours == 1; ++i)
    if (XGetPixel(strip, static_cast<int>(i % width), static_cast<int>(i / width)) != first) colours = 2;
  XDestroyImage(strip);
  return colours;
}

// Along the middle row and column; 0 while the window is not viewable.
int colours_on_screen(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return 0;
  const auto width = static_cast<unsigned>(attributes.width);
  const auto height = static_cast<unsigned>(attributes.height);
  const int row = colours_in(display, window, 0, attributes.height / 2, width, 1);
  const int column = colours_in(display, window, attributes.width / 2, 0, 1, height);
  return row == 0 || column == 0 ? 0 : (row > 1 || column > 1 ? 2 : 1);
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // a window unmapped between two calls

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: wait_for_paint WINDOW [SECONDS]\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("wait_for_paint: cannot open the display\n", stderr);
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(argc == 3 ? std::atoi(argv[2]) : 30);
  bool seen_blank = false;
  while (std::chrono::steady_clock::now() < deadline) {
    const int colours = colours_on_screen(display, window);
    const auto seen_at = std::chrono::steady_clock::now();
    if (colours == 1) seen_blank = true;
    if (colours == 2 && seen_blank) {
      std::printf("%.6f\n", std::chrono::duration<double>(seen_at.time_since_epoch()).count());
      return 0;
    }
    if (colours == 2) {
      std::fputs("wait_for_paint: the window was painted when it came; its first paint cannot be told\n", stderr);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::fputs("wait_for_paint: no paint in time\n", stderr);
  return 1;
}
