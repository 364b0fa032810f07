// The origin of a page address: the part that decides whether a page is local content.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::desktop::bridge {

struct Origin {
  std::string scheme;       // lowercase
  std::string host;         // lowercase
  std::optional<int> port;  // absent when not given, empty, or the scheme's default

  bool operator==(const Origin&) const = default;
};

// The origin of a "scheme://host[:port]..." address. Nothing for any other form,
// for user info, or for a host that is not a plain name or IPv4 address: such a
// page never counts as local.
std::optional<Origin> parse_origin(std::string_view url);

}  // namespace orvane::desktop::bridge
