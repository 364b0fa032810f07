// Where the Win32 backend carries out what pages ask of the application: on
// a thread of its own, one request at a time, in the order they arrived.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/bridge/bridge.h"

namespace orvane::desktop::win32 {

class BridgeWorker {
 public:
  BridgeWorker(const AppConfig& config, bridge::Services services);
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
  void work();
  void serve();

  const bridge::Bridge bridge_;
  const std::function<bool(const std::string& url)> open_url_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  // Last: it starts once everything it uses exists.
  std::thread thread_;
};

}  // namespace orvane::desktop::win32
