// The Shell's own files, compiled into the binary from resources/.
#pragma once

#include <span>

#include "desktop/embedded_file.h"

namespace orvane {

// resources/web: the local content served under the application's own scheme.
std::span<const EmbeddedFile> shell_local_content();

// resources/icons: orvane-16.rgba, the window icon, 16×16 RGBA row by row, and
// orvane.svg, the same picture to draw at any size.
std::span<const EmbeddedFile> shell_icon_files();

}  // namespace orvane
