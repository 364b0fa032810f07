// How a desktop run ends the process once its event loop is over.
#pragma once

namespace orvane::desktop {

// Ends the process with `code` at once, the last diagnostics and the output
// streams written out first.
[[noreturn]] void end_process(int code);

}  // namespace orvane::desktop
