// A directory tree of a test in which Engine directories are laid out for the search.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine_paths.h"
#include "support/temp_dir.h"

namespace orvane::test {

class EnginePathsTree : public testing::Test {
 protected:
  // Creates an Engine directory (with its script) at `relative`.
  std::filesystem::path engine_at(const std::filesystem::path& relative) {
    tree.write(relative / ENGINE_SCRIPT, "// engine");
    return tree.path() / relative;
  }
  // Creates the directory at `relative`.
  std::filesystem::path dir(const std::filesystem::path& relative) {
    std::filesystem::create_directories(tree.path() / relative);
    return tree.path() / relative;
  }

  TempDir tree;
};

}  // namespace orvane::test
