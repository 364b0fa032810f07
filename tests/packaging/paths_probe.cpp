// orvane_paths_probe: what the Shell's own search finds when the program lies
// where this one does. Copied beside an installed Orvane.exe, it shows which
// Engine directory and Node runtime that Orvane.exe would use, one
// "name=value" line each; it ends with 1 when no Engine directory is found.
#include <cstdio>

#include "engine/engine_paths.h"
#include "platform/environment.h"

int main() {
  const auto paths = orvane::resolve_paths_from(orvane::path_search_inputs());
  if (!paths) {
    std::puts("engine_dir=");
    return 1;
  }
  std::printf("engine_dir=%s\nnode=%s\n", orvane::platform::path_text(paths->engine_dir).c_str(),
              orvane::platform::path_text(paths->node).c_str());
  return 0;
}
