// Which program a process runs, where, and with which arguments: enough to tell one program from another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {

struct ProcessIdentity {
  // The program's file as the system names it (Linux appends " (deleted)"
  // when the file was replaced or removed after the start).
  std::filesystem::path executable;
  // Its working directory, where the system tells it (Linux, where nothing
  // means that it cannot be read; never Windows).
  std::optional<std::filesystem::path> working_directory = std::nullopt;
  // The arguments it was started with, after the program's own name, as the
  // program reads them; none when its command line cannot be read.
  std::vector<std::string> arguments = {};
};

// The identity of process `pid`; nothing when it has ended or we may not read its program.
std::optional<ProcessIdentity> process_identity(std::uint32_t pid);

}  // namespace orvane::platform
