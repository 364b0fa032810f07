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

}  // namespace

void write_diagnostic(std::string_view line) {
  // Lines carry outside text (paths, program names, the system's error
  // messages): made printable here, none of it can end its line and forge the next.
  std::string text = printable_text(line);
  if (auto redirected = current_sink()) return (*redirected)(text);
  text += '\n';
  // stderr is unbuffered: one fwrite is one write, so threads never interleave within a line.
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void set_diagnostic_sink(std::function<void(std::string_view)> replacement) {
  std::lock_guard lock(sink_mutex);
  sink = replacement ? std::make_shared<std::function<void(std::string_view)>>(std::move(replacement)) : nullptr;
}

}  // namespace orvane::platform
