/*
 * Turns a pid and an identity that may be missing into log text; the shorter overload looks the
 * identity up first.
 */
#include "engine/process_description.h"

#include "platform/environment.h"
#include "platform/printable_text.h"

namespace orvane {

std::string describe_process(std::uint32_t pid, const std::optional<platform::ProcessIdentity>& identity) {
  // One line whatever a program file is called.
  const std::string program = identity ? platform::printable_text(platform::path_log_text(identity->executable)) : "?";
  // Pid 42 without an identity gives "pid=42 program=?".
  return "pid=" + std::to_string(pid) + " program=" + program;
}

std::string describe_process(std::uint32_t pid) { return describe_process(pid, platform::process_identity(pid)); }

}  // namespace orvane
