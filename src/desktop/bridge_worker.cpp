/*
 * Callers push closures onto a queue under a mutex and return at once; one thread sleeps on a
 * condition variable, pops the oldest closure and runs it. Destruction sets a stop flag under the
 * same mutex, then joins.
 */
#include "desktop/bridge_worker.h"

#include <utility>

#include "desktop/loop_thread.h"

namespace orvane::desktop {

// `bridge_` is declared before `open_url_`, so it copies `services` before the move empties
// `open_url`.
BridgeWorker::BridgeWorker(const AppConfig& config, bridge::Services services, BridgeObserver observer,
                           WorkerScope scope)
    // One thread: opening a URL may take a while, and must neither hold up
    // the event loop nor let requests overtake each other.
    : bridge_(config, services),
      open_url_(std::move(services.open_url)),
      observer_(std::move(observer)),
      thread_([this, scope = std::move(scope)] {
        if (scope)
          scope([this] { serve(); });
        else
          serve();
      }) {}

BridgeWorker::~BridgeWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void BridgeWorker::submit(bridge::Sender sender, std::string request, std::function<void(std::string)> done) {
  queue([this, sender = std::move(sender), request = std::move(request), done = std::move(done)]() mutable {
    std::string reply = bridge_.handle(sender, request);
    if (observer_) observer_(sender, request, reply);
    // The posted closure holds no `this`, so it may run after the worker is destroyed.
    post_to_loop_thread([done = std::move(done), reply = std::move(reply)]() mutable { done(std::move(reply)); });
  });
}

void BridgeWorker::open_externally(std::string url) {
  queue([this, url = std::move(url)] {
    if (open_url_) open_url_(url);
  });
}

void BridgeWorker::queue(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void BridgeWorker::serve() {
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // Tested before the queue, so a stop wins over waiting jobs.
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked while the job runs, or `queue` would block its callers for that long.
    lock.unlock();
    job();
  }
}

}  // namespace orvane::desktop
