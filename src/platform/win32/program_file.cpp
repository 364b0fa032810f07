/*
 * Hands the lookup to find_program, so callers get the file spawn_process would run.
 */
#include "platform/program_file.h"

#include "platform/win32/program_search.h"

namespace orvane::platform {

Result<std::filesystem::path> program_file(const std::filesystem::path& program) {
  return win32::find_program(program);
}

}  // namespace orvane::platform
