// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Creates the file (and its directories) under this directory with `content`.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view content = {}) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file, or an empty string when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A path made from UTF-8 text, whatever the narrow code page of the process.
std::filesystem::path utf8_path(std::string_view text);

}  // namespace orvane::test
