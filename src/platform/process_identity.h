// Which program a process runs, and where: enough to tell one program from another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace orvane::platform {

struct ProcessIdentity {
  // The program's file as the system names it (Linux appends " (deleted)"
  // when the file was replaced or removed after the start).
  std::filesystem::path executable;
  // Its working directory, where the system tells it (Linux; never Windows).
  std::optional<std::filesystem::path> working_directory;
};

// The identity of process `pid`; nothing when it has ended or we may not read it.
std::optional<ProcessIdentity> process_identity(std::uint32_t pid);

}  // namespace orvane::platform
