/*
 * Checks the log writer's promises: lines are written in order with a timestamp, taking a line
 * does not wait for a slow file, and a file that fails is reported once. LogWriter gets its file
 * as an append function, so a test passes in either a HeldFile, which can block the writer's
 * thread at will, or a function that fails. Lines go in through take, and drain waits for them to
 * be written before the text is compared.
 */
#include "shell/log_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/capture_log.h"
#include "support/log_lines.h"
#include "support/wait.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// A file that the test can hold up: appends wait while it is closed. Shared
// with the writer's thread, which may outlive a failed test.
class HeldFile {
 public:
  static std::shared_ptr<HeldFile> open(bool held) {
    auto file = std::make_shared<HeldFile>();
    file->held_ = held;
    return file;
  }

  // The returned function holds its own shared_ptr, which keeps the file alive for as long as the
  // writer may call it.
  static LogWriter::Append append_to(const std::shared_ptr<HeldFile>& file) {
    return [file](std::string_view text) -> std::optional<platform::SystemError> {
      std::unique_lock lock(file->mutex_);
      // Counted before the wait, so that wait_for_append can see a writer that is being held up.
      // The wait lets go of the mutex, which release needs to open the file.
      ++file->appends_;
      file->changed_.notify_all();
      file->changed_.wait(lock, [&] { return !file->held_; });
      file->text_ += text;
      return std::nullopt;
    };
  }

  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  bool wait_for_append() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return appends_ > 0; });
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int appends_ = 0;
  std::string text_;
};

// The text's lines without their timestamps; a line without one stays as it is, marked.
std::vector<std::string> unstamped(const std::string& text) {
  std::vector<std::string> lines;
  for (const auto& line : test::text_lines(text))
    lines.push_back(test::after_timestamp(line).value_or("(no timestamp) " + line));
  return lines;
}

TEST(LogWriter, WritesEachLineTakenOnceAfterATimestampInOrder) {
  const auto file = HeldFile::open(false);
  const auto writer = LogWriter::start(HeldFile::append_to(file));
  ASSERT_TRUE(writer);
  const std::vector<std::string> lines = {"[shell] one", "[svc] two: 两", "", "[update] three"};
  for (const auto& line : lines) writer->take(line);
  writer->drain(10s);
  EXPECT_EQ(unstamped(file->text()), lines);
}

TEST(LogWriter, ASlowFileNeverHoldsUpTakingAndWhatTheQueueCannotKeepIsCounted) {
  const auto file = HeldFile::open(true);
  // Room for ten lines of ten bytes.
  const auto writer = LogWriter::start(HeldFile::append_to(file), 100);
  ASSERT_TRUE(writer);
  writer->take("first line");
  ASSERT_TRUE(file->wait_for_append());  // the writer waits on the file with it

  // "line 00 ok" to "line 24 ok": ten bytes each.
  const auto line_text = [](int line) {
    // The leading zero keeps lines below 10 at the same ten bytes, on which the expected counts
    // rest.
    return "line " + std::string(line < 10 ? "0" : "") + std::to_string(line) + " ok";
  };
  // Runs on a thread of its own so that the test can put a time limit on it.
  auto taking = std::async(std::launch::async, [&] {
    for (int line = 0; line < 25; ++line) writer->take(line_text(line));
  });
  ASSERT_EQ(taking.wait_for(10s), std::future_status::ready) << "taking a line waited for the file";
  // "first line" had already left the queue for the held file. Of the 25 lines that follow, ten
  // fill the 100 bytes and 15 are dropped, which the closing line reports as a number.
  std::vector<std::string> expected = {"first line"};
  for (int line = 0; line < 10; ++line) expected.push_back(line_text(line));
  expected.push_back(std::string(LOG_DROPPED_LINE) + "15");

  // Must come before drain, which otherwise would wait for a file that stays closed.
  file->release();
  writer->drain(10s);
  EXPECT_EQ(unstamped(file->text()), expected);
}

// Draining after each line makes three separate failing appends, yet only the first may leave a
// line in the captured log. The counter proves that the writer did try each time.
TEST(LogWriter, AFileThatCannotBeWrittenCostsOneLine) {
  test::CapturedLog log;
  const auto failures = std::make_shared<std::atomic<int>>(0);
  const auto writer = LogWriter::start([failures](std::string_view) -> std::optional<platform::SystemError> {
    ++*failures;
    return platform::SystemError{"write orvane.log", 28, "No space left on device"};
  });
  ASSERT_TRUE(writer);
  for (int batch = 0; batch < 3; ++batch) {
    writer->take("[shell] a line");
    writer->drain(10s);
  }
  EXPECT_GE(failures->load(), 3);
  EXPECT_EQ(log.lines(), std::vector<std::string>{std::string(LOG_NOT_WRITTEN_LINE) +
                                                  "write orvane.log: No space left on device (os error 28)"});
}

}  // namespace
}  // namespace orvane
