/*
 * Resolves a program through the same search that spawn_process uses, errors included.
 */
#include "platform/program_file.h"

#include "platform/posix/program_search.h"

namespace orvane::platform {

Result<std::filesystem::path> program_file(const std::filesystem::path& program) {
  return posix::find_program(program);
}

}  // namespace orvane::platform
