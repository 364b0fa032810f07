/*
 * Looks for the helper in the running program's own directory, then in its parent, and falls back
 * to the first path when neither has it.
 */
#include "support/win32/helper_program.h"

#include "platform/environment.h"

namespace orvane::test {

std::filesystem::path helper_path() {
  const auto own_directory = platform::executable_path().value().parent_path();
  for (const auto& directory : {own_directory, own_directory.parent_path()}) {
    auto candidate = directory / "orvane_win32_helper.exe";
    if (std::filesystem::exists(candidate)) return candidate;
  }
  return own_directory / "orvane_win32_helper.exe";
}

}  // namespace orvane::test
