// Starting a process with CreateProcessW, shared by spawn_in_group and run_and_capture.
#pragma once

#include <windows.h>

#include <array>
#include <filesystem>
#include <span>
#include <string>

#include "platform/error.h"
#include "platform/win32/unique_handle.h"

namespace orvane::platform::win32 {

struct SpawnRequest {
  std::filesystem::path executable;         // the file to run, as find_program gave it
  std::filesystem::path program;            // as the caller named it: argv[0] and error text
  std::span<const std::string> arguments;   // argv[1...], UTF-8
  std::filesystem::path working_directory;  // empty: ours
  // The child's standard input, output and error (nullptr: none). They need
  // not be inheritable: the child gets inheritable copies of exactly these.
  std::array<HANDLE, 3> standard_handles{};
  // Started with its first thread suspended, for the caller to resume (after
  // putting it into a job, before it can start processes of its own).
  bool suspended = false;
};

struct SpawnedProcess {
  UniqueHandle process;
  UniqueHandle thread;
  DWORD id = 0;
};

// Our own standard input, output and error, as SpawnRequest takes them.
std::array<HANDLE, 3> our_standard_handles();

// Starts the process without a console window, with our environment and no
// handle of ours but its standard ones; its handles, or why it failed
// (operation "spawn {program}").
Result<SpawnedProcess> spawn(const SpawnRequest& request);

}  // namespace orvane::platform::win32
