/*
 * Turns page requests and URL openings into heap-allocated jobs for a one-thread GLib pool, so
 * both kinds share one queue; replies return through post_to_loop_thread.
 */
#include "desktop/gtk/bridge_worker.h"

#include <utility>

#include "desktop/gtk/loop_thread.h"

namespace orvane::desktop::gtk {

// bridge_ is declared before open_url_, so it receives services whole before open_url is moved
// out.
BridgeWorker::BridgeWorker(const AppConfig& config, bridge::Services services, BridgeObserver observer)
    : bridge_(config, services),
      open_url_(std::move(services.open_url)),
      observer_(std::move(observer)),
      // One thread: opening a URL may take a while, and must neither hold up
      // the event loop nor let requests overtake each other.
      worker_(g_thread_pool_new(&BridgeWorker::work, this, 1, FALSE, nullptr)) {}

// Waits until the jobs already queued have run, while the members they use still exist.
BridgeWorker::~BridgeWorker() { g_thread_pool_free(worker_, TRUE, FALSE); }

void BridgeWorker::submit(bridge::Sender sender, std::string request, std::function<void(std::string)> done) {
  queue([this, sender = std::move(sender), request = std::move(request), done = std::move(done)]() mutable {
    std::string reply = bridge_.handle(sender, request);
    if (observer_) observer_(sender, request, reply);
    post_to_loop_thread([done = std::move(done), reply = std::move(reply)]() mutable { done(std::move(reply)); });
  });
}

void BridgeWorker::open_externally(std::string url) {
  queue([this, url = std::move(url)] {
    if (open_url_) open_url_(url);
  });
}

// The pool carries a raw pointer; work() takes ownership and deletes the job after running it.
void BridgeWorker::queue(Job job) { g_thread_pool_push(worker_, new Job(std::move(job)), nullptr); }

void BridgeWorker::work(gpointer data, gpointer) {
  const std::unique_ptr<Job> job(static_cast<Job*>(data));
  (*job)();
}

}  // namespace orvane::desktop::gtk
