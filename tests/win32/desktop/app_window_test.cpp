// The backend's window on Wine's screen: its place and size, its minimum
// size, the close request, and requests from other threads.
#include "desktop/win32/app_window.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "desktop/win32/loop_thread.h"
#include "desktop/win32/window_geometry.h"
#include "support/win32/message_pump.h"
#include "win32/desktop/app_scene.h"

namespace orvane::desktop::win32 {
namespace {

using namespace std::chrono_literals;

// Content that records what the window asks of it, and on which thread.
struct ContentLog {
  std::vector<RECT> fits;
  std::vector<std::wstring> scripts;
  std::vector<std::thread::id> script_threads;
  int moves = 0;
  int focus_taken = 0;
  int retries = 0;
  int failure_pages = 0;
  std::vector<bool> visibility;
};

// The window holds this object while the fixture holds the log, so the records can still be read
// after the window has dropped its content.
class RecordingContent final : public WindowContent {
 public:
  explicit RecordingContent(ContentLog& log) : log_(log) {}
  void fit(const RECT& area) override { log_.fits.push_back(area); }
  void window_moved() override { ++log_.moves; }
  void take_focus() override { ++log_.focus_taken; }
  void set_visible(bool visible) override { log_.visibility.push_back(visible); }
  Status run_script(const std::wstring& script) override {
    log_.scripts.push_back(script);
    log_.script_threads.push_back(std::this_thread::get_id());
    return Status::success();
  }
  Status retry_failed_load() override {
    ++log_.retries;
    return Status::success();
  }
  Status show_failure_page() override {
    ++log_.failure_pages;
    return Status::success();
  }

 private:
  ContentLog& log_;
};

// Set before main by a function in another source file, which works because that function builds
// its answer from literals and reads no global.
const WindowConfig MAIN_CONFIG = test::main_window_config().windows.front();

class Win32Window : public testing::Test {
 protected:
  Win32Window() {
    // The test's own thread becomes the loop thread, so requests made on other threads wait until
    // the test pumps messages.
    EXPECT_TRUE(bind_loop_thread().ok());
    auto created = AppWindow::create(
        MAIN_CONFIG, nullptr,
        [this](Window& source, WindowEvent& event) {
          // Recorded before the veto is decided, so a request that goes through is listed as well
          // as one that is refused.
          events.push_back(event.kind());
          // Hiding and vetoing is the default; a test that clears veto_close lets the close go on
          // to destroy the window.
          if (veto_close && event.kind() == WindowEvent::Kind::close_requested) {
            (void)source.hide();
            event.veto_close();
          }
        });
    EXPECT_TRUE(created) << (created ? "" : created.error());
    // A failed creation leaves window null, which is why each test first asserts it.
    if (created) window = std::move(*created);
    if (window) window->hold(std::make_unique<RecordingContent>(content));
  }
  ~Win32Window() override {
    // The window goes while the loop is still bound and while the log and the event list its
    // callbacks write to still exist.
    window.reset();
    end_loop_thread();
  }

  HWND handle() const { return window->handle(); }
  PixelSize client_size() const {
    RECT area{};
    ::GetClientRect(handle(), &area);
    return {area.right - area.left, area.bottom - area.top};
  }

  ContentLog content;
  std::vector<WindowEvent::Kind> events;
  bool veto_close = true;
  std::shared_ptr<AppWindow> window;
};

TEST_F(Win32Window, OpensHiddenThenPresentedCentredWithItsContentAreaAtTheMonitorsScale) {
  ASSERT_TRUE(window);
  EXPECT_FALSE(::IsWindowVisible(handle()));
  window->present();
  EXPECT_TRUE(::IsWindowVisible(handle()));
  // The configured 1400 by 900 describes the content area without the frame, so the client size is
  // compared, after scaling to the window's dpi.
  EXPECT_EQ(client_size(), physical_size({1400, 900}, ::GetDpiForWindow(handle())));
  RECT outer{};
  ::GetWindowRect(handle(), &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  // Centring uses the work area, which leaves out the taskbar, and the outer size with the frame,
  // unlike the client size checked above.
  const POINT expected = centred_origin(monitor.rcWork, {outer.right - outer.left, outer.bottom - outer.top});
  EXPECT_EQ(outer.left, expected.x);
  EXPECT_EQ(outer.top, expected.y);
}

TEST_F(Win32Window, TheContentFillsTheClientAreaAndFollowsItsSize) {
  ASSERT_TRUE(window);
  // Nothing has resized the window since the fixture handed it the recorder, so a fit found here
  // came with hold itself.
  ASSERT_FALSE(content.fits.empty());
  ::SetWindowPos(handle(), nullptr, 0, 0, 1500, 1000, SWP_NOMOVE | SWP_NOZORDER);
  const PixelSize now = client_size();
  ASSERT_FALSE(content.fits.empty());
  EXPECT_EQ(content.fits.back().right - content.fits.back().left, now.width);
  EXPECT_EQ(content.fits.back().bottom - content.fits.back().top, now.height);
  const size_t fits_before = content.fits.size();
  ::ShowWindow(handle(), SW_MINIMIZE);
  // Minimising need not cause a fit at all, but one that comes must have a width above zero,
  // although the client area of a minimised window is empty.
  for (size_t at = fits_before; at < content.fits.size(); ++at)
    EXPECT_GT(content.fits[at].right - content.fits[at].left, 0) << "a minimised window gave its content no room";
}

TEST_F(Win32Window, CannotBeMadeSmallerThanItsMinimumContentArea) {
  ASSERT_TRUE(window);
  const UINT dpi = ::GetDpiForWindow(handle());
  // ptMinTrackSize limits the whole window, so the minimum content area is scaled first and then
  // widened by the frame and caption.
  const PixelSize minimum = outer_size(physical_size({1024, 700}, dpi), WS_OVERLAPPEDWINDOW, 0, dpi);
  MINMAXINFO limits{};
  ::SendMessageW(handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, minimum.width);
  EXPECT_EQ(limits.ptMinTrackSize.y, minimum.height);
  window->present();
  ::SetWindowPos(handle(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  // Reporting the limit is not enough: the 300 by 200 asked for above must also end at no less
  // than the minimum content area.
  EXPECT_GE(client_size().width, physical_size({1024, 700}, dpi).width);
  EXPECT_GE(client_size().height, physical_size({1024, 700}, dpi).height);
}

TEST_F(Win32Window, ACloseRequestReachesTheHandlerWhichHidesTheWindowAndVetoesIt) {
  ASSERT_TRUE(window);
  window->present();
  ::SendMessageW(handle(), WM_CLOSE, 0, 0);
  // Had the veto been ignored, destroyed would follow in this list.
  EXPECT_EQ(events, std::vector<WindowEvent::Kind>{WindowEvent::Kind::close_requested});
  ASSERT_TRUE(::IsWindow(handle()));
  EXPECT_FALSE(::IsWindowVisible(handle()));
  EXPECT_EQ(content.visibility, std::vector<bool>{false}) << "the content was not told it is out of sight";
  EXPECT_TRUE(window->show().ok());
  EXPECT_EQ(content.visibility, (std::vector<bool>{false, true}));
}

TEST_F(Win32Window, ACloseRequestNotVetoedDestroysTheWindow) {
  ASSERT_TRUE(window);
  veto_close = false;
  // Kept aside because window->handle() is null once the window is destroyed.
  const HWND closing = handle();
  ::SendMessageW(closing, WM_CLOSE, 0, 0);
  EXPECT_FALSE(::IsWindow(closing));
  EXPECT_EQ(events, (std::vector<WindowEvent::Kind>{WindowEvent::Kind::close_requested, WindowEvent::Kind::destroyed}));
  EXPECT_EQ(window->handle(), nullptr);
  // The AppWindow object outlives its native window, and a late request gets a failure as its
  // answer.
  EXPECT_FALSE(window->show().ok());
}

TEST_F(Win32Window, ShowUnminimizeAndFocusBringAHiddenMinimisedWindowBack) {
  ASSERT_TRUE(window);
  window->present();
  ::ShowWindow(handle(), SW_MINIMIZE);
  ::SendMessageW(handle(), WM_CLOSE, 0, 0);  // hidden while minimised
  ASSERT_FALSE(::IsWindowVisible(handle()));
  // Two states are undone one after the other: hidden by the close handler, and minimised before
  // that.
  EXPECT_TRUE(window->show().ok());
  EXPECT_TRUE(window->unminimize().ok());
  (void)window->set_focus();  // the desktop may refuse the foreground; the window is back either way
  EXPECT_TRUE(::IsWindowVisible(handle()));
  EXPECT_FALSE(::IsIconic(handle()));
}

TEST_F(Win32Window, RequestsFromAnotherThreadAreCarriedOutOnTheLoopThread) {
  ASSERT_TRUE(window);
  window->present();
  auto answers = std::async(std::launch::async, [this] {
    // A braced list is evaluated left to right, so the three requests are made in this order.
    std::vector<Status> statuses{window->hide(), window->run_script("location.reload()"), window->retry_failed_load()};
    return statuses;
  });
  // The worker's requests need this thread's message loop; waiting on the future without pumping
  // would leave both threads stuck.
  ASSERT_TRUE(test::pump_until([&] { return answers.wait_for(0s) == std::future_status::ready; }));
  for (const auto& status : answers.get()) EXPECT_TRUE(status.ok()) << status.error();
  EXPECT_FALSE(::IsWindowVisible(handle()));
  EXPECT_EQ(content.scripts, std::vector<std::wstring>{L"location.reload()"});
  // Asked for on the worker, yet recorded under the id of this thread, the loop thread.
  EXPECT_EQ(content.script_threads, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(content.retries, 1);
}

TEST_F(Win32Window, AScriptWithoutContentFails) {
  ASSERT_TRUE(window);
  // Takes the recorder away, so there is nothing to run the script and the request must say so.
  window->hold(nullptr);
  EXPECT_FALSE(window->run_script("location.reload()").ok());
}

}  // namespace
}  // namespace orvane::desktop::win32
