#include "desktop/end_process.h"

#include <cstdio>
#include <cstdlib>

#include "platform/diagnostics.h"

namespace orvane::desktop {

void end_process(int code) {
  // Worker threads may still be running: end the process without running
  // static destructors under their feet. Only the output streams are flushed:
  // flushing all would wait for the lock of a stream a worker is blocked reading.
  // The log file's writer gets a moment to write the last lines.
  platform::drain_diagnostics();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace orvane::desktop
