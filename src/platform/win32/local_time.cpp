#include "platform/local_time.h"

namespace orvane::platform {

// localtime_s: std::localtime's one shared result would race between threads.
std::tm local_time(std::time_t time) {
  std::tm fields{};
  if (::localtime_s(&fields, &time) != 0) return std::tm{};
  return fields;
}

}  // namespace orvane::platform
