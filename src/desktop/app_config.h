// The fixed description of an application that a desktop backend builds and runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::desktop {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain
};

// One window of the window table, created when the event loop is ready.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;
  int width = 800;  // content area, logical pixels
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
};

// A square RGBA image, row by row.
struct Icon {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppConfig {
  Identity identity;
  std::vector<WindowConfig> windows;
  Icon window_icon;
};

}  // namespace orvane::desktop
