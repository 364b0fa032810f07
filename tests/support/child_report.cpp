/*
 * Writes a key and value as one escaped line, and reads such lines back into a Report by splitting
 * at the first tab, undoing the escapes and storing by key.
 */
#include "support/child_report.h"

#include <sstream>

#include "support/temp_dir.h"

namespace orvane::test {
namespace {

std::string unescape(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash and n become a line feed; before any other character the backslash is dropped,
    // and one at the very end stays.
    if (value[i] == '\\' && i + 1 < value.size())
      text += value[++i] == 'n' ? '\n' : value[i];
    else
      text += value[i];
  }
  return text;
}

// Repeated argv and parsed keys add up in file order; for the other keys the last line wins.
void store(Report& report, std::string_view key, std::string value) {
  if (key == "cwd") report.cwd = std::move(value);
  if (key == "exe") report.exe = std::move(value);
  if (key == "argv") report.argv.push_back(std::move(value));
  if (key == "parsed") report.parsed.push_back(std::move(value));
  if (key == "env") report.env = std::move(value);
  if (key == "fds") report.fds = std::move(value);
}

// The report in `text`; unknown keys and lines without a tab are skipped.
Report parse_report(std::string_view text) {
  Report report;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    store(report, std::string_view(line).substr(0, tab), unescape(std::string_view(line).substr(tab + 1)));
  }
  return report;
}

}  // namespace

std::string report_line(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '\t';
  for (const char c : value) {
    // Escaped too, so that a value holding a backslash followed by n is not read back as a line
    // feed.
    if (c == '\\')
      line += "\\\\";
    else if (c == '\n')
      line += "\\n";
    else
      line += c;
  }
  return line + '\n';
}

Report read_report(const std::filesystem::path& file) { return parse_report(read_file(file)); }

}  // namespace orvane::test
