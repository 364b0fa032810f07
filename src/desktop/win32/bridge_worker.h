// Where the Win32 backend decides page bridge requests: on a thread of its
// own, one at a time, in the order they arrived.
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
  // `done` on the UI thread (never, if the UI thread's loop is gone by then).
  void submit(bridge::Sender sender, std::string request, std::function<void(std::string reply)> done);

 private:
  struct Job {
    bridge::Sender sender;
    std::string request;
    std::function<void(std::string)> done;
  };
  void work();
  void serve();

  const bridge::Bridge bridge_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  // Last: it starts once everything it uses exists.
  std::thread thread_;
};

}  // namespace orvane::desktop::win32
