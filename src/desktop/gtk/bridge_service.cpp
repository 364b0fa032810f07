/*
 * Requests are decided on a pool of one thread and answered through the GLib main loop. submit and
 * open_externally wrap their work in a heap-allocated Job, whose pointer travels through the
 * pool's queue to work, which runs and frees it. The reply travels back the same way, as a second
 * Job that deliver runs and frees.
 */
#include "desktop/gtk/bridge_service.h"

#include <utility>

namespace orvane::desktop::gtk {

BridgeService::BridgeService(const AppConfig& config, bridge::Services services, BridgeObserver observer)
    : bridge_(config, services),
      open_url_(std::move(services.open_url)),
      observer_(std::move(observer)),
      // One thread: opening a URL may take a while, and must neither hold up
      // the event loop nor let requests overtake each other.
      worker_(g_thread_pool_new(&BridgeService::work, this, 1, FALSE, nullptr)) {}

BridgeService::~BridgeService() { g_thread_pool_free(worker_, TRUE, FALSE); }

void BridgeService::submit(bridge::Sender sender, std::string request, std::function<void(std::string)> done) {
  run_on_worker([this, sender = std::move(sender), request = std::move(request), done = std::move(done)]() mutable {
    std::string reply = bridge_.handle(sender, request);
    // The observer sees the reply before it is moved into the delivery, and a slow one holds up
    // the requests behind it.
    if (observer_) observer_(sender, request, reply);
    auto* delivery = new Job([done = std::move(done), reply = std::move(reply)]() mutable { done(std::move(reply)); });
    // The priority is given because GLib's usual idle priority would let a busy event loop put
    // replies off.
    g_idle_add_full(G_PRIORITY_DEFAULT, &BridgeService::deliver, delivery, nullptr);
  });
}

void BridgeService::open_externally(std::string url) {
  run_on_worker([this, url = std::move(url)] {
    if (open_url_) open_url_(url);
  });
}

void BridgeService::run_on_worker(Job job) { g_thread_pool_push(worker_, new Job(std::move(job)), nullptr); }

void BridgeService::work(gpointer data, gpointer) {
  const std::unique_ptr<Job> job(static_cast<Job*>(data));
  (*job)();
}

gboolean BridgeService::deliver(gpointer data) {
  const std::unique_ptr<Job> delivery(static_cast<Job*>(data));
  (*delivery)();
  // The source must fire once only, as its Job is freed on return.
  return G_SOURCE_REMOVE;
}

}  // namespace orvane::desktop::gtk
