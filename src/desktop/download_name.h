// The file name a download is offered under in the save dialog.
#pragma once

#include <string>
#include <string_view>

namespace orvane::desktop {

// `suggested` (the server's or the web view's name for a download) made safe
// to offer: its last path part only, without control characters, leading
// dots or spaces (a hidden file, or a way out of the folder) and trailing
// spaces; "download" when nothing is left of it.
std::string safe_download_name(std::string_view suggested);

}  // namespace orvane::desktop
