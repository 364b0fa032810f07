// Page-bridge requests from local content and from the Engine's page: every
// reply is well-formed JSON, and nothing outside the URL scope is ever opened.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/bridge/bridge.h"
#include "desktop/bridge/json.h"
#include "shell/shell_config.h"

namespace {

using namespace orvane::desktop;

bool in_scope(const std::string& url) {
  for (const std::string_view scheme : {"mailto:", "tel:", "http://", "https://"}) {
    if (url.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      same = same && std::tolower(static_cast<unsigned char>(url[i])) == scheme[i];
    if (same) return true;
  }
  return false;
}

// Built on the first input and reused for all later ones. Its opener opens nothing: it aborts on a
// URL out of scope, which the fuzzer reports as a crash, and otherwise claims success.
const bridge::Bridge& shell_bridge() {
  static const bridge::Bridge instance(orvane::ShellConfig{}, {.open_url =
                                                                   [](const std::string& url) {
                                                                     if (!in_scope(url)) std::abort();
                                                                     return true;
                                                                   },
                                                               .facility_version = "fuzz"});
  return instance;
}

void expect_json_reply(const std::string& reply) {
  if (!bridge::parse_json(reply, 8)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  expect_json_reply(shell_bridge().handle({"orvane://localhost/index.html", "main"}, request));
  // The same bytes sent as if from the Engine's page must still get well-formed JSON, but never a
  // success.
  const std::string from_engine = shell_bridge().handle({"http://127.0.0.1:9876/", "main"}, request);
  expect_json_reply(from_engine);
  // A plain text search is enough: quotes inside a JSON string are escaped, so request text echoed
  // in an error message cannot match.
  if (from_engine.find("\"ok\":true") != std::string::npos) std::abort();
  return 0;
}
