#include "shell/command_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

// Starts real detached threads and counts them; shared with the threads,
// which may outlive a failed test.
class ThreadCount {
 public:
  static CommandQueue::ThreadStarter starter(const std::shared_ptr<ThreadCount>& count) {
    return [count](std::function<void()> body) {
      if (!count->may_start()) return false;
      return platform::start_detached_thread([count, body = std::move(body)] {
        body();
        count->ended();
      });
    };
  }

  // The next `refusals` starts fail.
  void refuse(int refusals) {
    const std::scoped_lock hold(lock_);
    refusals_left_ = refusals;
  }
  int started() {
    const std::scoped_lock hold(lock_);
    return started_;
  }
  int alive() {
    const std::scoped_lock hold(lock_);
    return alive_;
  }
  // True once every started thread has ended (within a generous deadline):
  // nothing more can run after that.
  bool wait_until_none_alive() {
    std::unique_lock hold(lock_);
    return none_alive_.wait_for(hold, std::chrono::seconds(10), [this] { return alive_ == 0; });
  }

 private:
  bool may_start() {
    const std::scoped_lock hold(lock_);
    if (refusals_left_ > 0) {
      --refusals_left_;
      return false;
    }
    ++started_;
    ++alive_;
    return true;
  }
  void ended() {
    const std::scoped_lock hold(lock_);
    if (--alive_ == 0) none_alive_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable none_alive_;
  int started_ = 0;
  int alive_ = 0;
  int refusals_left_ = 0;
};

// What ran, in order, and how many ran at once at most.
struct Runs {
  std::mutex lock;
  std::vector<std::string> names;
  std::atomic<int> running{0};
  std::atomic<int> most_at_once{0};

  void record(const std::string& name) {
    const int now = ++running;
    int most = most_at_once;
    while (now > most && !most_at_once.compare_exchange_weak(most, now)) {
    }
    {
      const std::scoped_lock hold(lock);
      names.push_back(name);
    }
    std::this_thread::yield();  // a wider window for an overlap to show
    --running;
  }
  std::vector<std::string> list() {
    const std::scoped_lock hold(lock);
    return names;
  }
};

// A command that tells when it has begun and then waits until the test lets it finish.
struct Gate {
  std::promise<void> begun;
  std::promise<void> opened;
  std::shared_future<void> open_signal = opened.get_future().share();
};

class CommandQueueTest : public testing::Test {
 protected:
  std::shared_ptr<ThreadCount> threads = std::make_shared<ThreadCount>();
  std::shared_ptr<Runs> runs = std::make_shared<Runs>();
  CommandQueue queue{ThreadCount::starter(threads)};

  std::function<void()> record(const std::string& name) {
    return [runs = runs, name] { runs->record(name); };
  }
  // Submits `name`, which runs until the gate opens; returns once it runs.
  void submit_held(const std::string& name, const std::shared_ptr<Gate>& gate) {
    auto begun = gate->begun.get_future();
    ASSERT_TRUE(queue.submit(name, [runs = runs, name, gate] {
      gate->begun.set_value();
      gate->open_signal.wait();
      runs->record(name);
    }));
    begun.wait();
  }
  bool idle() { return threads->wait_until_none_alive(); }
};

TEST_F(CommandQueueTest, RunsCommandsOneAfterAnotherInTheOrderSubmitted) {
  const auto gate = std::make_shared<Gate>();
  submit_held("start", gate);
  for (const char* name : {"stop", "restart", "start"}) ASSERT_TRUE(queue.submit(name, record(name)));
  EXPECT_EQ(runs->list(), std::vector<std::string>{});
  gate->opened.set_value();
  ASSERT_TRUE(idle());
  EXPECT_EQ(runs->list(), (std::vector<std::string>{"start", "stop", "restart", "start"}));
  EXPECT_EQ(runs->most_at_once.load(), 1);
  EXPECT_EQ(threads->started(), 1);
}

// Hundreds of clicks on each entry in turn while one command runs: one
// thread, and each run of repeats runs once more.
TEST_F(CommandQueueTest, ABurstOfRepeatsWhileOneRunsCostsOneThreadAndOneRunPerRepeatedCommand) {
  const auto gate = std::make_shared<Gate>();
  submit_held("restart", gate);
  for (const char* name : {"start", "stop", "restart"}) {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(queue.submit(name, record(name)));
  }
  EXPECT_EQ(threads->started(), 1);
  EXPECT_EQ(threads->alive(), 1);
  gate->opened.set_value();
  ASSERT_TRUE(idle());
  EXPECT_EQ(runs->list(), (std::vector<std::string>{"restart", "start", "stop", "restart"}));
  EXPECT_EQ(runs->most_at_once.load(), 1);
  EXPECT_EQ(threads->started(), 1);
}

// The last choice wins: what runs after the busy command ends in the state
// the user chose last, whatever came between.
TEST_F(CommandQueueTest, ClicksInQuickSuccessionAllRunInOrderButRepeatsOfTheLast) {
  const struct {
    std::vector<std::string> clicks;  // the first one is still running when the rest come
    std::vector<std::string> runs;
  } cases[] = {
      {{"restart", "stop", "start", "stop"}, {"restart", "stop", "start", "stop"}},
      {{"restart", "start", "stop", "start"}, {"restart", "start", "stop", "start"}},
      {{"stop", "start", "start", "stop", "stop"}, {"stop", "start", "stop"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.clicks));
    runs = std::make_shared<Runs>();
    const auto gate = std::make_shared<Gate>();
    submit_held(test.clicks.front(), gate);
    for (std::size_t i = 1; i < test.clicks.size(); ++i)
      ASSERT_TRUE(queue.submit(test.clicks[i], record(test.clicks[i])));
    gate->opened.set_value();
    ASSERT_TRUE(idle());
    EXPECT_EQ(runs->list(), test.runs);
  }
}

TEST_F(CommandQueueTest, TheWorkerEndsWhenIdleAndTheNextSubmitStartsAnother) {
  ASSERT_TRUE(queue.submit("stop", record("stop")));
  ASSERT_TRUE(idle());
  EXPECT_EQ(runs->list(), std::vector<std::string>{"stop"});
  // The same command again: the first has run, so nothing absorbs this one.
  ASSERT_TRUE(queue.submit("stop", record("stop")));
  ASSERT_TRUE(idle());
  EXPECT_EQ(runs->list(), (std::vector<std::string>{"stop", "stop"}));
  EXPECT_EQ(threads->started(), 2);
}

TEST_F(CommandQueueTest, AWorkerThatCannotStartIsReportedAndTheQueueStaysUsable) {
  threads->refuse(1);
  EXPECT_FALSE(queue.submit("start", record("start")));
  EXPECT_EQ(threads->started(), 0);
  // The refused command left nothing behind that would absorb this one.
  ASSERT_TRUE(queue.submit("start", record("start")));
  ASSERT_TRUE(idle());
  EXPECT_EQ(runs->list(), std::vector<std::string>{"start"});
  EXPECT_EQ(threads->started(), 1);
}

TEST_F(CommandQueueTest, TheQueueMayGoWhileItsWorkerStillRuns) {
  const auto gate = std::make_shared<Gate>();
  {
    CommandQueue short_lived{ThreadCount::starter(threads)};
    auto begun = gate->begun.get_future();
    ASSERT_TRUE(short_lived.submit("restart", [gate] {
      gate->begun.set_value();
      gate->open_signal.wait();
    }));
    ASSERT_TRUE(short_lived.submit("start", record("start")));
    begun.wait();
  }
  gate->opened.set_value();
  ASSERT_TRUE(idle());
  EXPECT_EQ(runs->list(), std::vector<std::string>{"start"});
}

// When each command was last submitted and last began, on one logical clock.
struct Ledger {
  std::atomic<long> clock{0};
  std::mutex lock;
  std::map<std::string, long> last_submit;
  std::map<std::string, long> last_start;

  void note(std::map<std::string, long>& times, const std::string& name) {
    const long now = ++clock;
    const std::scoped_lock hold(lock);
    times[name] = std::max(times[name], now);
  }
};

// Submits from several threads at once while work runs: never two runs at
// once, and after every submit a run of its command begins.
TEST_F(CommandQueueTest, ConcurrentSubmitsNeverOverlapAndNoneIsLost) {
  constexpr int SUBMITTERS = 4;
  constexpr int SUBMITS_EACH = 250;
  const char* names[] = {"start", "stop", "restart"};
  const auto ledger = std::make_shared<Ledger>();
  std::vector<std::thread> submitters;
  for (int s = 0; s < SUBMITTERS; ++s) {
    submitters.emplace_back([&, s] {
      for (int i = 0; i < SUBMITS_EACH; ++i) {
        const std::string name = names[(s + i) % 3];
        ledger->note(ledger->last_submit, name);
        EXPECT_TRUE(queue.submit(name, [ledger, runs = runs, name] {
          ledger->note(ledger->last_start, name);
          runs->record(name);
        }));
      }
    });
  }
  for (auto& submitter : submitters) submitter.join();
  ASSERT_TRUE(idle());
  EXPECT_EQ(runs->most_at_once.load(), 1);
  const std::scoped_lock hold(ledger->lock);
  for (const char* name : names) EXPECT_GT(ledger->last_start[name], ledger->last_submit[name]) << name;
}

}  // namespace
}  // namespace orvane
