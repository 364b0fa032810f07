// Where the GTK backend carries out what pages ask of the application: off
// the event-loop thread, one request at a time, in the order they arrived.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/bridge/bridge.h"

namespace orvane::desktop::gtk {

// Told of every decided request, on the worker thread (tests watch the bridge with it).
using BridgeObserver =
    std::function<void(const bridge::Sender& sender, std::string_view request, const std::string& reply)>;

class BridgeWorker {
 public:
  BridgeWorker(const AppConfig& config, bridge::Services services, BridgeObserver observer);
  ~BridgeWorker();
  BridgeWorker(const BridgeWorker&) = delete;
  BridgeWorker& operator=(const BridgeWorker&) = delete;

  // Decides `request` on the worker and hands the reply to `done` on the event-loop thread.
  void submit(bridge::Sender sender, std::string request, std::function<void(std::string reply)> done);
  // Opens `url` with the system's default handler on the worker, after the requests before it.
  void open_externally(std::string url);

 private:
  using Job = std::function<void()>;
  void queue(Job job);
  static void work(gpointer job, gpointer worker);

  const bridge::Bridge bridge_;
  const std::function<bool(const std::string& url)> open_url_;
  const BridgeObserver observer_;
  GThreadPool* worker_ = nullptr;
};

}  // namespace orvane::desktop::gtk
