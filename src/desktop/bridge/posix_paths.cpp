/*
 * Paths are handled purely as text, so ".." cancels the name before it even where that name is a
 * symbolic link on disk. basename and dirname trim trailing separators before looking for the last
 * one, and extname works on what basename returns. join only glues its parts together and leaves
 * the clean-up to normalize, which rebuilds the path from normal_segments.
 */
#include "desktop/bridge/posix_paths.h"

namespace orvane::desktop::bridge::posix_paths {
namespace {

// `path` without trailing separators, keeping one when it is all separators.
std::string_view trim_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The segments are views into the text behind `path` and must not outlive it.
std::vector<std::string_view> normal_segments(std::string_view path, bool absolute) {
  std::vector<std::string_view> kept;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment != "..") {
      kept.push_back(segment);
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!absolute) {
      // Only a relative path can climb above its start: "a/../../b" becomes "../b", while "/../b"
      // becomes "/b".
      kept.push_back(segment);
    }
  }
  return kept;
}

}  // namespace

std::string basename(std::string_view path, std::string_view suffix) {
  path = trim_trailing_separators(path);
  if (path == "/") return "";
  std::string_view base = path.substr(path.rfind('/') + 1);  // npos + 1 == 0
  if (!suffix.empty() && base.size() > suffix.size() && base.ends_with(suffix)) base.remove_suffix(suffix.size());
  return std::string(base);
}

std::string dirname(std::string_view path) {
  path = trim_trailing_separators(path);
  if (path == "/") return "/";
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The second trim handles doubled separators: "a//b" gives "a". An empty rest means the
  // separator found was the leading one, as in "/a".
  path = trim_trailing_separators(path.substr(0, slash));
  return path.empty() ? "/" : std::string(path);
}

std::string extname(std::string_view path) {
  const std::string base = basename(path);
  const auto dot = base.rfind('.');
  // ".." needs its own test, as its last '.' sits at index 1.
  if (dot == std::string::npos || dot == 0 || base == "..") return "";
  return base.substr(dot);
}

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

std::string normalize(std::string_view path) {
  const bool absolute = is_absolute(path);
  std::string result = absolute ? "/" : "";
  const auto segments = normal_segments(path, absolute);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result += '/';
    result += segments[i];
  }
  if (result.empty()) result = ".";
  // The second test keeps "/" from becoming "//"; "a/../" ends as "./".
  if (path.ends_with('/') && !result.ends_with('/')) result += '/';
  return result;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    // A later absolute part does not restart the path: "a" and "/b" give "a/b".
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined.empty() ? "." : normalize(joined);
}

}  // namespace orvane::desktop::bridge::posix_paths
