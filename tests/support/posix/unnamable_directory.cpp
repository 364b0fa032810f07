#include "support/posix/unnamable_directory.h"

#include <climits>
#include <string>

namespace orvane::test {

namespace fs = std::filesystem;

// No single path the system is given may be longer than PATH_MAX either, so
// the directories are made in stages, each reached through a link to the last.
fs::path unnamable_directory(const fs::path& parent) {
  constexpr std::size_t NAME_LENGTH = 200;
  constexpr std::size_t LEVELS_PER_STAGE = 10;
  fs::path reached = parent;
  std::size_t real_length = parent.native().size();
  for (int stage = 0; real_length <= PATH_MAX; ++stage) {
    fs::path level = reached;
    for (std::size_t depth = 0; depth < LEVELS_PER_STAGE; ++depth) {
      level /= std::string(NAME_LENGTH, 'd');
      fs::create_directory(level);
      real_length += NAME_LENGTH + 1;
    }
    reached = parent / ("unnamable-" + std::to_string(stage));
    fs::create_directory_symlink(level, reached);
  }
  return reached;
}

}  // namespace orvane::test
