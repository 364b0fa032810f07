#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace orvane::test {

TempDir::TempDir() {
  // A space and non-ASCII letters in every test path, so that quoting and
  // encoding faults show up everywhere. Tests run side by side: a name that
  // another one took first is tried again with a new number.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate =
        std::filesystem::temp_directory_path() / utf8_path("orvane test 星禾-" + std::to_string(random() % 1000000));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary directory could be made");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relative, std::string_view content) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::filesystem::path utf8_path(std::string_view text) {
  // A path made from char8_t text is read as UTF-8 on every system; one made
  // from char text on Windows would be read in the ANSI code page.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace orvane::test
