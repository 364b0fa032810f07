// The awaited call every desktop backend uses, against a stand-in loop: the
// test's own thread plays the event loop, running what was queued for it.
#include "desktop/loop_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/wait.h"

namespace orvane::desktop {
namespace {

using namespace std::chrono_literals;
using Task = LoopDispatcher::Task;

class StandInLoop {
 public:
  // Runs the queued tasks on the calling thread until `condition` holds or 10 s have passed.
  bool run_until(const std::function<bool()>& condition) {
    return test::wait_until([&] {
      for (Task& task : take_queued()) task();
      return condition();
    });
  }
  // Takes the tasks queued so far without running them.
  std::deque<Task> take_queued() {
    std::lock_guard lock(mutex_);
    return std::exchange(queued_, {});
  }
  std::size_t queued() const {
    std::lock_guard lock(mutex_);
    return queued_.size();
  }

  std::atomic<bool> refuses{false};  // the loop's queue takes nothing
  LoopDispatcher dispatcher{[this](Task task) { return queue(std::move(task)); }};

 private:
  bool queue(Task task) {
    if (refuses) return false;
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(task));
    return true;
  }

  mutable std::mutex mutex_;
  std::deque<Task> queued_;
};

std::future<Status> call_from_worker(LoopDispatcher& dispatcher, std::function<Status()> task) {
  return std::async(std::launch::async, [&dispatcher, task = std::move(task)] { return dispatcher.run(task); });
}

bool ready(std::future<Status>& answer) { return answer.wait_for(0s) == std::future_status::ready; }

TEST(LoopDispatcher, OnTheLoopThreadACallRunsAtOnce) {
  StandInLoop loop;
  loop.dispatcher.bind();
  EXPECT_TRUE(loop.dispatcher.on_loop_thread());
  const Status status = loop.dispatcher.run([] { return Status::failure("its own answer"); });
  EXPECT_EQ(status.error(), "its own answer");
  EXPECT_EQ(loop.queued(), 0u);
}

TEST(LoopDispatcher, AWorkersCallRunsOnTheLoopThreadAndItsResultGoesBack) {
  StandInLoop loop;
  loop.dispatcher.bind();
  const auto loop_thread = std::this_thread::get_id();
  std::thread::id ran_on;
  auto answer = call_from_worker(loop.dispatcher, [&] {
    ran_on = std::this_thread::get_id();
    return loop.dispatcher.on_loop_thread() ? Status::failure("ran on the loop thread") : Status::success();
  });
  ASSERT_TRUE(loop.run_until([&] { return ready(answer); }));
  EXPECT_EQ(answer.get().error(), "ran on the loop thread");
  EXPECT_EQ(ran_on, loop_thread);
}

TEST(LoopDispatcher, PostedTasksRunOnTheLoopThreadInTheOrderPosted) {
  StandInLoop loop;
  loop.dispatcher.bind();
  std::vector<int> order;
  std::thread worker([&] {
    for (int task = 0; task < 50; ++task) EXPECT_TRUE(loop.dispatcher.post([&order, task] { order.push_back(task); }));
  });
  worker.join();
  ASSERT_TRUE(loop.run_until([&] { return order.size() == 50; }));
  for (int task = 0; task < 50; ++task) EXPECT_EQ(order[task], task);
}

TEST(LoopDispatcher, AWorkerWaitingWhenTheLoopEndsGetsAFailureNotAHang) {
  StandInLoop loop;
  loop.dispatcher.bind();
  std::atomic<bool> ran{false};
  auto answer = call_from_worker(loop.dispatcher, [&] {
    ran = true;
    return Status::success();
  });
  ASSERT_TRUE(test::wait_until([&] { return loop.queued() == 1; }));
  // The loop ends without ever running the call.
  loop.dispatcher.end();
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(answer.get().error(), "the event loop has ended");
  // A toolkit may still dispatch what was queued: the caller has given up, so the call must not run.
  for (Task& task : loop.take_queued()) task();
  EXPECT_FALSE(ran);
}

TEST(LoopDispatcher, CallsFailAtOnceWhenTheLoopCannotTakeThem) {
  struct Case {
    const char* name;
    std::function<void(StandInLoop&)> set_up;
    bool on_loop_thread;  // for the test's own thread
  };
  const Case cases[] = {
      {"not bound yet", [](StandInLoop&) {}, false},
      {"ended", [](StandInLoop& loop) { loop.dispatcher.bind(), loop.dispatcher.end(); }, false},
      {"queue refuses", [](StandInLoop& loop) { loop.dispatcher.bind(), loop.refuses = true; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInLoop loop;
    c.set_up(loop);
    EXPECT_EQ(loop.dispatcher.on_loop_thread(), c.on_loop_thread);
    bool ran = false;
    auto answer = call_from_worker(loop.dispatcher, [&] {
      ran = true;
      return Status::success();
    });
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get().error(), "the event loop is not running");
    EXPECT_FALSE(loop.dispatcher.post([&] { ran = true; }));
    EXPECT_EQ(loop.queued(), 0u);
    EXPECT_FALSE(ran);
  }
}

}  // namespace
}  // namespace orvane::desktop
