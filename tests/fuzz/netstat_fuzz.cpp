// The netstat parser on arbitrary output: never crashes, and whatever it
// answers is a process id that some line of the text really carries.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/netstat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto port = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  const std::string_view output(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto pid = orvane::platform::listening_pid_from_netstat(output, port);
  // The id's digits, leading zeros aside, stand in the text as they are.
  if (pid && output.find(std::to_string(*pid)) == std::string_view::npos) std::abort();
  return 0;
}
