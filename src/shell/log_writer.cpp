#include "shell/log_writer.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/local_time.h"
#include "platform/thread.h"

namespace orvane {

namespace {

using Clock = std::chrono::system_clock;

struct Entry {
  Clock::time_point time;
  std::string line;
};

}  // namespace

struct LogWriter::State {
  Append append;
  std::size_t limit = 0;
  std::mutex mutex;
  std::condition_variable work;     // a line, a drop or the end to see to
  std::condition_variable settled;  // a batch is done
  std::vector<Entry> queue;
  std::size_t queued_bytes = 0;
  std::uint64_t dropped = 0;
  Clock::time_point first_drop;
  std::uint64_t taken = 0;    // lines queued or dropped, ever
  std::uint64_t written = 0;  // of them, those the thread is done with
  bool closing = false;
  bool failure_told = false;  // the thread's alone
};

namespace {

void add_line(std::string& text, Clock::time_point time, std::string_view line) {
  text += log_timestamp(time);
  text += ' ';
  text += line;
  text += '\n';
}

// One write for the whole batch: appended whole, its lines never mix with another writer's.
void write_batch(LogWriter::State& state, const std::vector<Entry>& batch, std::uint64_t dropped,
                 Clock::time_point first_drop) {
  std::string text;
  for (const auto& entry : batch) add_line(text, entry.time, entry.line);
  if (dropped > 0) add_line(text, first_drop, LOG_DROPPED_LINE + std::to_string(dropped));
  const auto failure = state.append(text);
  if (!failure || state.failure_told) return;
  state.failure_told = true;
  // Taken by this writer too, and tried once more: it reaches the file when the disk comes back.
  platform::write_diagnostic(LOG_NOT_WRITTEN_LINE + failure->describe());
}

void write_until_closed(LogWriter::State& state) {
  std::unique_lock lock(state.mutex);
  for (;;) {
    state.work.wait(lock, [&] { return !state.queue.empty() || state.dropped > 0 || state.closing; });
    if (state.queue.empty() && state.dropped == 0) return;
    const auto batch = std::exchange(state.queue, {});
    const auto dropped = std::exchange(state.dropped, 0);
    const auto first_drop = state.first_drop;
    state.queued_bytes = 0;
    lock.unlock();
    write_batch(state, batch, dropped, first_drop);
    lock.lock();
    state.written += batch.size() + dropped;
    state.settled.notify_all();
  }
}

}  // namespace

std::string log_timestamp(Clock::time_point moment) {
  const auto since_epoch = moment.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - seconds).count();
  const std::tm local = platform::local_time(static_cast<std::time_t>(seconds.count()));
  char text[64];  // room for any int in each field, which -Wformat-truncation counts on
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds));
  return text;
}

LogWriter::LogWriter(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::shared_ptr<LogWriter> LogWriter::start(Append append, std::size_t queue_limit) {
  auto state = std::make_shared<State>();
  state->append = std::move(append);
  state->limit = queue_limit;
  if (!platform::start_detached_thread([state] { write_until_closed(*state); })) return nullptr;
  return std::shared_ptr<LogWriter>(new LogWriter(std::move(state)));
}

LogWriter::~LogWriter() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
  }
  state_->work.notify_one();
}

void LogWriter::take(std::string_view line) {
  const auto now = Clock::now();
  {
    std::lock_guard lock(state_->mutex);
    ++state_->taken;
    // A line alone is always kept, however long: the limit bounds what waits, not what is said.
    if (state_->queued_bytes > 0 && state_->queued_bytes + line.size() > state_->limit) {
      if (state_->dropped++ == 0) state_->first_drop = now;
      return;
    }
    state_->queue.push_back({now, std::string(line)});
    state_->queued_bytes += line.size();
  }
  state_->work.notify_one();
}

void LogWriter::drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  const auto target = state_->taken;
  state_->settled.wait_for(lock, limit, [&] { return state_->written >= target; });
}

}  // namespace orvane
