// A file of the source tree compiled into the binary.
#pragma once

#include <span>
#include <string_view>

namespace orvane {

struct EmbeddedFile {
  std::string_view path;   // relative, with "/" separators
  std::string_view bytes;  // the whole content
};

}  // namespace orvane
