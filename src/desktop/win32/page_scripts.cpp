#include "desktop/win32/page_scripts.h"

#include <span>
#include <string_view>

#include "desktop/embedded_file.h"
#include "desktop/win32/wide_text.h"

namespace orvane {
// The page scripts of src/desktop/scripts and src/desktop/win32/scripts, compiled in.
std::span<const EmbeddedFile> webview2_page_scripts();
}  // namespace orvane

namespace orvane::desktop::win32 {
namespace {

std::string source_of(std::string_view name) {
  for (const auto& file : webview2_page_scripts())
    if (file.path == name) return std::string(file.bytes);
  return {};
}

// One script, run only when this document is the top-level one.
std::string top_frame_only(std::string_view name) {
  return "if (window === window.top) {\n" + source_of(name) + "\n}\n";
}

}  // namespace

std::wstring document_script(bool intercept_links) {
  std::string script = top_frame_only("scripts/page_api.js") + top_frame_only("win32/scripts/webview2_relay.js");
  if (intercept_links) script += top_frame_only("scripts/link_rule.js");
  return to_wide(script);
}

}  // namespace orvane::desktop::win32
