// Our directory in the user's runtime directory, for what processes of the
// same user share while the system runs: the keepers' records, the locks.
#pragma once

#include <string>

namespace orvane::platform::posix {

// "orvane" in $XDG_RUNTIME_DIR, or else /tmp/orvane-<uid>. Read from the
// environment: call it on the thread that starts or watches, never from a
// background one. Opened through end_record::open_directory, which refuses it
// unless it is ours alone.
std::string runtime_directory();

}  // namespace orvane::platform::posix
