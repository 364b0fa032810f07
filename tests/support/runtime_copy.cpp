/*
 * Gives tests the program to run: the name as passed in, or a copy of the Node runtime when the
 * name is the marker text.
 */
#include "support/runtime_copy.h"

#include <string_view>

#include "platform/process.h"
#include "platform/program_file.h"

namespace orvane::test {

std::filesystem::path copy_of_runtime(const std::filesystem::path& directory) {
  const auto copy = directory / platform::node_runtime_file_name();
  std::filesystem::create_directories(directory);
  // Without options copy_file throws when the target exists, so a directory takes one copy.
  std::filesystem::copy_file(platform::program_file(platform::node_runtime_file_name()).value(), copy);
  return copy;
}

std::filesystem::path look_alike_program(const char* program, const std::filesystem::path& copy_dir) {
  if (program != std::string_view(COPIED_RUNTIME)) return program;
  return copy_of_runtime(copy_dir);
}

}  // namespace orvane::test
