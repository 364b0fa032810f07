// A short message that the desktop's notification service shows beside the
// tray icon and takes away by itself.
#pragma once

#include <string>

namespace orvane::desktop {

struct Notification {
  // How the service may mark it.
  enum class Severity { info, warning };

  std::string title;
  std::string body;
  Severity severity = Severity::info;

  bool operator==(const Notification&) const = default;
};

}  // namespace orvane::desktop
