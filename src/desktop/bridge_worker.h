// Where the web-view backends carry out what pages ask of the application:
// on a thread of its own, one request at a time, in the order they arrived,
// the replies handed back on the event-loop thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "desktop/bridge/bridge.h"

namespace orvane::desktop {

// Told of every decided request, on the worker thread (tests watch the bridge with it).
using BridgeObserver =
    std::function<void(const bridge::Sender& sender, std::string_view request, const std::string& reply)>;

// Runs `serve`, the worker thread's whole work, inside what a thread of the
// desktop must have set up first (on Windows, a COM apartment).
using WorkerScope = std::function<void(const std::function<void()>& serve)>;

class BridgeWorker {
 public:
  BridgeWorker(const AppConfig& config, bridge::Services services, BridgeObserver observer = {},
               WorkerScope scope = {});
  // Finishes the request being decided, drops the others and ends the thread.
  ~BridgeWorker();
  BridgeWorker(const BridgeWorker&) = delete;
  BridgeWorker& operator=(const BridgeWorker&) = delete;

  // Decides `request` from `sender` on the worker, then hands the reply to
  // `done` on the event-loop thread (never, if the event loop is gone by then).
  void submit(bridge::Sender sender, std::string request, std::function<void(std::string reply)> done);
  // Opens `url` with the system's default handler on the worker, after the requests before it.
  void open_externally(std::string url);

 private:
  using Job = std::function<void()>;
  void queue(Job job);
  void serve();

  const bridge::Bridge bridge_;
  const std::function<bool(const std::string& url)> open_url_;
  const BridgeObserver observer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  // Last: it starts once everything it uses exists.
  std::thread thread_;
};

}  // namespace orvane::desktop
