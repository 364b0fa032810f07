// Variables that this process sets for itself alone: the processes it starts
// get the environment it was started with.
#pragma once

#include <vector>

namespace orvane::platform::posix {

// Sets `name` to `value` for this process, unless it is set already (a value
// the user chose stands, and the processes we start see it as before). Only
// before other threads run.
void set_own_variable(const char* name, const char* value);

// Our environment for a process we start: every variable but those that
// set_own_variable set. The entries point into our environment; use them
// before it changes.
std::vector<char*> child_environment();

}  // namespace orvane::platform::posix
