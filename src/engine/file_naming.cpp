#include "engine/file_naming.h"

#include <algorithm>
#include <string_view>

#include "platform/environment.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Linux's mark on a program file or directory removed or replaced since the
// process started there. An Engine whose runtime was upgraded under it still
// holds our port, and only we can end it.
constexpr std::string_view DELETED_MARK = " (deleted)";

// Windows' spelling variants made one: '/' for '\', lower case for ASCII
// letters. Other letters keep their case: a path typed in another case there
// is taken for another file, which spares a process rather than killing it.
char windows_folded(char c) {
  if (c == '\\') return '/';
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

}  // namespace

FileNaming host_file_naming() {
  // Windows is where paths are written with '\'; its file names ignore case.
  return {fs::path::preferred_separator == '\\'};
}

std::string comparable(const fs::path& path, const FileNaming& naming) {
  std::string text = platform::path_text(path);
  if (text.ends_with(DELETED_MARK)) text.resize(text.size() - DELETED_MARK.size());
  if (naming.windows) std::ranges::transform(text, text.begin(), windows_folded);
  return text;
}

std::optional<fs::path> canonical_path(const fs::path& path) {
  std::error_code error;
  auto result = fs::canonical(path, error);
  if (error) return std::nullopt;
  return result;
}

}  // namespace orvane
