#include "desktop/gtk/bridge_service.h"

#include <utility>

namespace orvane::desktop::gtk {

struct BridgeService::Job {
  bridge::Sender sender;
  std::string request;
  std::function<void(std::string)> done;
  std::string reply;
};

BridgeService::BridgeService(const AppConfig& config, bridge::Services services, BridgeObserver observer)
    : bridge_(config, std::move(services)),
      observer_(std::move(observer)),
      // One thread: opening a URL may take a while, and must neither hold up
      // the event loop nor let requests overtake each other.
      worker_(g_thread_pool_new(&BridgeService::work, this, 1, FALSE, nullptr)) {}

BridgeService::~BridgeService() { g_thread_pool_free(worker_, TRUE, FALSE); }

void BridgeService::submit(bridge::Sender sender, std::string request, std::function<void(std::string)> done) {
  auto* job = new Job{std::move(sender), std::move(request), std::move(done), {}};
  g_thread_pool_push(worker_, job, nullptr);
}

void BridgeService::work(gpointer data, gpointer self) {
  auto* job = static_cast<Job*>(data);
  const auto& service = *static_cast<BridgeService*>(self);
  job->reply = service.bridge_.handle(job->sender, job->request);
  if (service.observer_) service.observer_(job->sender, job->request, job->reply);
  g_idle_add_full(G_PRIORITY_DEFAULT, &BridgeService::deliver, job, nullptr);
}

gboolean BridgeService::deliver(gpointer data) {
  auto* job = static_cast<Job*>(data);
  job->done(std::move(job->reply));
  delete job;
  return G_SOURCE_REMOVE;
}

}  // namespace orvane::desktop::gtk
