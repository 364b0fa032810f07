// A notification service stand-in on the test's session bus: python3-dbusmock's
// notification_daemon template, run as a child of the test, which records
// every Notify call.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/line_process.h"

namespace orvane::test {

// A notification's image-data hint, (iiibiiay).
struct ReceivedImage {
  int width = 0;
  int height = 0;
  int rowstride = 0;
  bool has_alpha = false;
  int bits_per_sample = 0;
  int channels = 0;
  std::vector<std::uint8_t> data;
};

// One Notify call, as the service received it.
struct ReceivedNotification {
  std::string app_name;
  std::uint32_t replaces_id = 0;
  std::string app_icon;
  std::string summary;
  std::string body;
  std::string desktop_entry;           // the hint of that name, empty when not given
  std::optional<ReceivedImage> image;  // the image-data hint, when given
  std::int32_t expire_timeout = 0;

  friend std::ostream& operator<<(std::ostream& out, const ReceivedNotification& n) {
    return out << "[" << n.app_name << "] " << n.summary << " / " << n.body;
  }
};

class NotificationDaemon {
 public:
  NotificationDaemon() = default;
  ~NotificationDaemon();  // stops the service if it runs
  NotificationDaemon(const NotificationDaemon&) = delete;
  NotificationDaemon& operator=(const NotificationDaemon&) = delete;

  // Starts the service and waits until its name is on the bus.
  bool start();
  // Every notification received so far, in order.
  std::vector<ReceivedNotification> received() const;
  // Waits until `count` notifications have been received; gives all received.
  std::vector<ReceivedNotification> wait_for(std::size_t count,
                                             std::chrono::milliseconds deadline = std::chrono::seconds(15)) const;

 private:
  std::unique_ptr<LineProcess> process_;
};

}  // namespace orvane::test
