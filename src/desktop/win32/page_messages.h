// The envelopes that carry bridge requests and replies between the relay in a
// page (scripts/webview2_relay.js) and the application.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::desktop::win32 {

// One request as the relay sent it.
struct PageRequest {
  std::string document;  // the relay's id for the document that asks
  std::int64_t ticket;   // the relay's number for the request
  std::string request;   // the bridge request, as JSON text

  bool operator==(const PageRequest&) const = default;
};

// The request in `message` (UTF-8): a JSON object with exactly "document" (a
// string of 1 to 64 characters), "ticket" (a whole number from 1) and
// "request" (a string). Nothing for anything else, or for a message too large
// to hold a request the bridge would take.
std::optional<PageRequest> read_page_request(std::string_view message);

// The message that answers `asked` with the bridge's `reply` (JSON text).
std::string page_reply(const PageRequest& asked, const std::string& reply);

}  // namespace orvane::desktop::win32
