// A process as log lines name it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/process_identity.h"

namespace orvane {

// "pid={pid} program={executable}" for a log line, made printable as every
// line is (printable_text); "program=?" when the program is unknown.
std::string describe_process(std::uint32_t pid, const std::optional<platform::ProcessIdentity>& identity);

// The description of process `pid` as it runs now.
std::string describe_process(std::uint32_t pid);

}  // namespace orvane
