// The page bridge: requests that page scripts send to the application, each
// decided from what the application itself knows about the page.
//
// Request: {"id": <integer>, "module": "<module>", "operation": "<operation>", "args": {...}}
// ("args" may be left out; no other member is accepted).
// Reply:   {"id": <id>, "ok": true, "value": <json>}
//      or  {"id": <id or null>, "ok": false, "error": "<one short line>"}
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "desktop/app_config.h"
#include "desktop/bridge/origin.h"

namespace orvane::desktop::bridge {

// Where a request came from, as the backend knows it: never what the page says.
struct Sender {
  std::string page_url;      // the address the web view reports for the page
  std::string window_label;  // the window whose web view received the request
};

// What granted operations may use, provided by the backend.
struct Services {
  // Opens the URL with the system's default handler; false if that failed.
  std::function<bool(const std::string& url)> open_url;
  // The version of the desktop facility, for "application.facility_version".
  std::string facility_version;
};

class Bridge {
 public:
  Bridge(const AppConfig& config, Services services);

  // Decides and, when allowed, carries out one request (JSON text from the
  // page) and gives the JSON reply for the page. Never throws.
  std::string handle(const Sender& sender, std::string_view request) const;

 private:
  std::string decide(const Sender& sender, std::string_view request) const;
  // True when the page is local content in the granted window and `operation` is granted.
  bool is_allowed(const Sender& sender, std::string_view operation) const;

  AppConfig config_;
  Services services_;
  std::optional<Origin> local_origin_;  // none when the scheme is unusable: nothing is local
  std::set<std::string, std::less<>> granted_;
};

}  // namespace orvane::desktop::bridge
