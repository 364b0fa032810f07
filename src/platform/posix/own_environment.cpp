#include "platform/posix/own_environment.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace orvane::platform::posix {
namespace {

// Written before other threads run, read when a process starts.
std::vector<std::string>& own_names() {
  static std::vector<std::string> names;
  return names;
}

bool is_own(std::string_view entry) {
  const auto name = entry.substr(0, entry.find('='));
  return std::ranges::find(own_names(), name) != own_names().end();
}

}  // namespace

void set_own_variable(const char* name, const char* value) {
  if (::getenv(name) != nullptr || ::setenv(name, value, 0) != 0) return;
  own_names().emplace_back(name);
}

std::vector<char*> child_environment() {
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!is_own(*entry)) entries.push_back(*entry);
  entries.push_back(nullptr);
  return entries;
}

}  // namespace orvane::platform::posix
