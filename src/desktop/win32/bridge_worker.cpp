#include "desktop/win32/bridge_worker.h"

#include <objbase.h>
#include <windows.h>

#include "desktop/win32/loop_thread.h"

namespace orvane::desktop::win32 {

BridgeWorker::BridgeWorker(const AppConfig& config, bridge::Services services)
    // One thread: opening a URL may take a while, and must neither hold up
    // the event-loop thread nor let requests overtake each other.
    : bridge_(config, services), open_url_(std::move(services.open_url)), thread_([this] { work(); }) {}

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

void BridgeWorker::work() {
  // Opening a URL may go through shell extensions, which need COM on this thread.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  serve();
  if (SUCCEEDED(com)) ::CoUninitialize();
}

void BridgeWorker::serve() {
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
  }
}

}  // namespace orvane::desktop::win32
