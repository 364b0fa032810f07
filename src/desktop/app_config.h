// The fixed description of an application that a desktop backend builds and runs.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "desktop/embedded_file.h"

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
  // Seconds the window may stay hidden before its web content is let go (the
  // page loads again when it shows); 0 keeps the content. Not every backend does this.
  int release_hidden_after_s = 0;
  // The whole HTML document that a failed load shows at the address that
  // failed, in place of the web view's own error text; asked for afresh at
  // each failure, on the event-loop thread. None keeps the web view's text.
  std::function<std::string()> failure_page = {};
};

// A square RGBA image, row by row.
struct Icon {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

// What pages may ask of the application through the page bridge: nothing,
// unless they are local content shown in `window_label`.
struct Grants {
  std::string window_label;
  std::vector<std::string> operations;  // "module.operation"
  std::vector<std::string> url_scope;   // wildcard patterns ("https://*") for URLs to open
};

// The application's own web content, served under its own URL scheme; the
// only origin that counts as local.
struct LocalContent {
  std::string scheme;  // e.g. "orvane", giving the origin "orvane://localhost"
  std::span<const EmbeddedFile> files;
};

struct AppConfig {
  Identity identity;
  std::vector<WindowConfig> windows;
  Icon window_icon;
  Grants grants;
  LocalContent local_content;
};

}  // namespace orvane::desktop
