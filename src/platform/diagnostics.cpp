#include "platform/diagnostics.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/printable_text.h"

namespace orvane::platform {
namespace {

std::mutex sink_mutex;
std::shared_ptr<std::function<void(std::string_view)>> sink;

std::shared_ptr<std::function<void(std::string_view)>> current_sink() {
  std::lock_guard lock(sink_mutex);
  return sink;
}

struct Copy {
  std::shared_ptr<DiagnosticCopy> target;
  bool is_standard_error = false;
};

std::mutex copy_mutex;
Copy copy;

Copy current_copy() {
  std::lock_guard lock(copy_mutex);
  return copy;
}

}  // namespace

void write_diagnostic(std::string_view line) {
  // Lines carry outside text (paths, program names, the system's error
  // messages): made printable here, none of it can end its line and forge the
  // next, in the log file or on standard error.
  std::string text = printable_text(line);
  const Copy copied = current_copy();
  if (copied.target) copied.target->take(text);
  if (auto redirected = current_sink()) return (*redirected)(text);
  if (copied.target && copied.is_standard_error) return;  // the copy went there already
  text += '\n';
  // stderr is unbuffered: one fwrite is one write, so threads never interleave within a line.
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void set_diagnostic_sink(std::function<void(std::string_view)> replacement) {
  std::lock_guard lock(sink_mutex);
  sink = replacement ? std::make_shared<std::function<void(std::string_view)>>(std::move(replacement)) : nullptr;
}

void set_diagnostic_copy(std::shared_ptr<DiagnosticCopy> replacement, bool is_standard_error) {
  std::lock_guard lock(copy_mutex);
  copy = {std::move(replacement), is_standard_error};
}

void drain_diagnostics(std::chrono::milliseconds limit) {
  if (const Copy copied = current_copy(); copied.target) copied.target->drain(limit);
}

}  // namespace orvane::platform
