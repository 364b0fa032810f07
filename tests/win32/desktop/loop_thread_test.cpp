// Requests from worker threads carried to the event-loop thread's message loop.
#include "desktop/win32/loop_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "support/win32/message_pump.h"

namespace orvane::desktop::win32 {
namespace {

using namespace std::chrono_literals;

// The test's own thread is the loop thread, so a task sent from a worker runs only while the test
// pumps messages.
class LoopThread : public testing::Test {
 protected:
  LoopThread() { EXPECT_TRUE(bind_loop_thread().ok()); }
  // Tests that end the loop themselves make this the second call, which therefore has to be
  // harmless.
  ~LoopThread() override { end_loop_thread(); }
};

TEST_F(LoopThread, OnTheLoopThreadATaskRunsAtOnce) {
  bool ran = false;
  const Status status = run_on_loop_thread([&] {
    ran = true;
    return Status::failure("its own answer");
  });
  EXPECT_TRUE(ran);
  // Nothing was pumped, so the task ran inside the call, and its Status came back unchanged.
  EXPECT_EQ(status.error(), "its own answer");
}

TEST_F(LoopThread, AWorkersTaskRunsOnTheLoopThreadAndItsAnswerGoesBack) {
  const auto ui = std::this_thread::get_id();
  auto answer = std::async(std::launch::async, [] {
    return run_on_loop_thread(
        [] { return on_loop_thread() ? Status::failure("ran on the UI thread") : Status::success(); });
  });
  ASSERT_TRUE(test::pump_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(answer.get().error(), "ran on the UI thread");
  EXPECT_EQ(std::this_thread::get_id(), ui);
}

TEST_F(LoopThread, PostedTasksRunInTheOrderPosted) {
  std::vector<int> order;
  std::thread worker([&] {
    for (int task = 0; task < 50; ++task) EXPECT_TRUE(post_to_loop_thread([&order, task] { order.push_back(task); }));
  });
  // All 50 tasks are posted and the worker is finished before any message is pumped, so posting
  // does not wait for a task to run. The vector needs no lock, as the tasks touch it on this
  // thread alone.
  worker.join();
  ASSERT_TRUE(test::pump_until([&] { return order.size() == 50; }));
  for (int task = 0; task < 50; ++task) EXPECT_EQ(order[task], task);
}

TEST_F(LoopThread, AWorkerWaitingWhenTheLoopEndsGetsAFailure) {
  std::atomic<bool> ran{false};
  auto answer = std::async(std::launch::async, [&] {
    return run_on_loop_thread([&] {
      ran = true;
      return Status::success();
    });
  });
  // The loop ends without ever dispatching the request.
  EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout);
  // Ending the loop has to wake the worker, which would otherwise wait for good.
  end_loop_thread();
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(answer.get().ok());
  // Pumping now shows that the abandoned task is not run late.
  test::pump_waiting();
  EXPECT_FALSE(ran);
}

TEST_F(LoopThread, AfterTheLoopEndsRequestsFailAtOnce) {
  end_loop_thread();
  // Still the same thread, but it stops counting as the loop thread once the loop has ended.
  EXPECT_FALSE(on_loop_thread());
  bool ran = false;
  EXPECT_FALSE(post_to_loop_thread([&] { ran = true; }));
  auto answer = std::async(std::launch::async, [] { return run_on_loop_thread([] { return Status::success(); }); });
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(answer.get().ok());
  test::pump_waiting();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace orvane::desktop::win32
