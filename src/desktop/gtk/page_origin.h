// Comparing the origins of two page addresses.
#pragma once

#include <string_view>

namespace orvane::desktop::gtk {

// True when both addresses parse and share scheme, host and port (a default
// port written out counts as left out); false for anything else.
bool same_origin(std::string_view first, std::string_view second);

}  // namespace orvane::desktop::gtk
