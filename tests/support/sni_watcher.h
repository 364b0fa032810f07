// A StatusNotifierWatcher stand-in on the test's session bus: python3-dbusmock
// with support/sni_watcher_template.py, run as a child of the test.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/line_process.h"

namespace orvane::test {

class SniWatcher {
 public:
  SniWatcher() = default;
  ~SniWatcher();  // stops the watcher if it runs
  SniWatcher(const SniWatcher&) = delete;
  SniWatcher& operator=(const SniWatcher&) = delete;

  // Starts the watcher, reporting a host when `host` holds, and waits until its
  // name is on the bus. Not `exported`: it refuses registrations until export().
  bool start(bool host = true, bool exported = true);
  // Ends the watcher and waits until its name has left the bus.
  bool stop();
  bool running() const { return process_ != nullptr; }
  // The bus names items tried to register with the running watcher, in order, refused ones too.
  std::vector<std::string> registrations() const;
  // The items the running watcher holds, as panels read them.
  std::vector<std::string> registered_items() const;
  // Makes a watcher started unexported take registrations, and tell of its host if it has one.
  bool export_object();
  // Waits until the running watcher has `count` registrations; gives them.
  std::vector<std::string> wait_for_registrations(std::size_t count,
                                                  std::chrono::milliseconds deadline = std::chrono::seconds(15)) const;
  // Makes a host come to the watcher or leave it.
  bool set_host(bool registered);
  // What the watcher logged (one line per call it took), for failure messages.
  std::vector<std::string> lines() const;

 private:
  std::unique_ptr<LineProcess> process_;
};

}  // namespace orvane::test
