// Base64 text of bytes, for files put into a page as data: addresses.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The standard base64 form of `bytes`, padded with "=".
std::string base64(std::string_view bytes);

}  // namespace orvane
