// The backend's application: start-up (windows, web views, then setup), the
// tray icons it keeps, the exit request and the end of the run. The runtime
// is played by stand-ins, answering from the message loop as it does.
#include "desktop/win32/win32_app.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/win32/loop_thread.h"
#include "desktop/win32/runtime/environment_loader.h"
#include "support/wait.h"
#include "support/win32/message_pump.h"
#include "win32/desktop/app_scene.h"
#include "win32/desktop/stand_in_runtime.h"

namespace orvane::desktop::win32 {
namespace {

using namespace std::chrono_literals;
using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using EnvironmentHandler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

using test::main_window_config;

TrayConfig tray_config(std::vector<TrayEvent>& events) {
  // The callback holds only a reference to the caller's vector, so no tray event may arrive once
  // that vector is gone.
  return {.id = "orvane-main-tray",
          .icon = main_window_config().window_icon,
          .tooltip = "Orvane 星禾引擎",
          .menu = {MenuEntry::item("quit", "退出")},
          .on_tray_event = [&events](const std::shared_ptr<App>&, const TrayEvent& event) { events.push_back(event); }};
}

// Adds the recorders for opened addresses and tray notifications; the web view, the environment
// and the application pointer used below come from AppScene.
class Win32Application : public testing::Test, protected test::AppScene {
 protected:
  // Keeps the application in the fixture before starting it, so a test can still question it after
  // a failed start.
  Status start(EnvironmentStarter runtime, AppHooks hooks, std::chrono::milliseconds patience = 10s) {
    app = std::make_shared<Win32App>(config,
                                     BackendOptions{.start_environment = std::move(runtime),
                                                    .open_url =
                                                        [this](const std::string& url) {
                                                          std::lock_guard lock(opened_mutex);
                                                          opened.push_back(url);
                                                          return true;
                                                        },
                                                    .tray_shell = {.notify =
                                                                       [this](DWORD message, NOTIFYICONDATAW& data) {
                                                                         // Copies the structure, since it belongs to the
                                                                         // caller; tests later take hWnd, uCallbackMessage
                                                                         // and uID from the copy.
                                                                         notifications.emplace_back(message, data);
                                                                         // Read at each call, so a test can change the answer
                                                                         // while the application runs.
                                                                         return notification_area_accepts;
                                                                       }},
                                                    .runtime_patience = patience});
    return app->start(std::move(hooks));
  }

  AppConfig config = main_window_config();
  // In order of arrival: front() is the first icon added, back() the latest request.
  std::vector<std::pair<DWORD, NOTIFYICONDATAW>> notifications;
  bool notification_area_accepts = true;
  // What reached the system's handler, from the bridge worker's thread.
  std::mutex opened_mutex;
  // Guarded by opened_mutex; tests read it through opened_urls.
  std::vector<std::string> opened;
  // Returns a copy made under the lock, so the caller compares a snapshot the worker can't change.
  std::vector<std::string> opened_urls() {
    std::lock_guard lock(opened_mutex);
    return opened;
  }
};

TEST_F(Win32Application, SetupComesOnceTheWindowShowsItsFirstPage) {
  int setups = 0;
  bool window_visible_at_setup = false;
  std::vector<std::wstring> navigations_at_setup;
  const Status started = start(answering_runtime(),
                               {.setup =
                                    [&](const AppHandle& handle) {
                                      // Counted rather than flagged, so that a second call would
                                      // show.
                                      ++setups;
                                      // The lookup yields the general window type; the cast
                                      // reaches the native handle, and a null result makes the
                                      // visibility check false instead of crashing.
                                      const auto window = std::dynamic_pointer_cast<AppWindow>(handle->window("main"));
                                      window_visible_at_setup = window && ::IsWindowVisible(window->handle());
                                      // Copied inside the hook, because a look after start returns
                                      // could not tell whether the navigation came before setup.
                                      navigations_at_setup = web_view.navigations;
                                      return Status::success();
                                    },
                                .open_links_externally = true});
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(window_visible_at_setup);
  EXPECT_EQ(navigations_at_setup, std::vector<std::wstring>{L"http://127.0.0.1:9876/"});
  // Everything is expected in a single script; the assertion also protects the index below.
  ASSERT_EQ(web_view.scripts_added.size(), 1u);
  const std::wstring& script = web_view.scripts_added[0];
  EXPECT_NE(script.find(L"orvane:bridge-request"), std::wstring::npos) << "the page's bridge API";
  EXPECT_NE(script.find(L"chrome.webview"), std::wstring::npos) << "the relay";
  EXPECT_NE(script.find(L"_blank"), std::wstring::npos) << "the link rule";
  EXPECT_EQ(environment.controller_parents.size(), 1u);
}

// Empty hooks leave open_links_externally at its default, which has to be off for this to hold.
TEST_F(Win32Application, WithoutLinkInterceptionTheLinkRuleIsLeftOut) {
  ASSERT_TRUE(start(answering_runtime(), {}).ok());
  ASSERT_EQ(web_view.scripts_added.size(), 1u);
  EXPECT_EQ(web_view.scripts_added[0].find(L"_blank"), std::wstring::npos);
}

// One navigation and its outcome: allowed (not cancelled), dropped (cancelled, opened null), or
// handed over (cancelled, opened set).
struct Departure {
  const wchar_t* address;
  test::NavigationStart how;
  bool cancelled;
  const char* opened;  // what reaches the system's handler; null for nothing
};

TEST_F(Win32Application, TheWindowsPageStaysOnItsOriginAndOnlyAUsersClickOpensForeignAddresses) {
  // The scope covers http, https and mailto in full, so the script and redirect rows for such
  // addresses are dropped because of how they started, not where they lead.
  config.grants.url_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  ASSERT_TRUE(start(answering_runtime(), {.open_links_externally = true}).ok());
  const test::NavigationStart click{.user_initiated = true};
  const test::NavigationStart script{};
  // Still marked as user-initiated, which shows that a redirect is enough to prevent the hand-over
  // even when a click began it.
  const test::NavigationStart redirect{.user_initiated = true, .redirected = true};
  // Nothing opened first: any hand-over of it would come before the next one's.
  const Departure departures[] = {
      {L"file:///C:/Windows/", click, true, nullptr},
      {L"about:blank", click, true, nullptr},
      {L"ms-settings:network", click, true, nullptr},
      {L"orvane://localhost/index.html", click, true, nullptr},  // no local content is served here
      {L"https://example.com/by-script", script, true, nullptr},
      {L"http://127.0.0.2:8000/leak?token=SECRET", redirect, true, nullptr},
      {L"mailto:someone@example.com", script, true, nullptr},
      {L"http://127.0.0.1:9876/settings?tab=1", script, false, nullptr},
      {L"HTTP://127.0.0.1:9876/", click, false, nullptr},
      {L"http://127.0.0.1:9876/redirected", redirect, false, nullptr},
      {L"https://example.com/page", click, true, "https://example.com/page"},
      {L"http://127.0.0.1:9877/", click, true, "http://127.0.0.1:9877/"},
      {L"mailto:someone@example.com", click, true, "mailto:someone@example.com"},
      {L"https://example.com/\u661f", click, true, "https://example.com/\xe6\x98\x9f"},
  };
  // Filled in table order. Port 9877 counts as foreign next to 9876, while an upper-case HTTP
  // still matches the window's origin.
  std::vector<std::string> expected;
  for (const auto& departure : departures) {
    // The verdict on cancelling comes back at once; the opening follows on another thread, so it
    // is collected here and checked after the loop.
    EXPECT_EQ(web_view.start_navigation(departure.address, departure.how), departure.cancelled) << departure.address;
    if (departure.opened) expected.push_back(departure.opened);
  }
  // Waits for at least the expected number, so that a surplus address ends the wait too and then
  // fails the exact comparison.
  EXPECT_TRUE(test::wait_until([&] { return opened_urls().size() >= expected.size(); }));
  EXPECT_EQ(opened_urls(), expected);
}

TEST_F(Win32Application, WithoutLinkInterceptionForeignAddressesAreOnlyCancelled) {
  // The scope would permit the address, so only the missing interception keeps it from being
  // opened.
  config.grants.url_scope = {"https://*"};
  ASSERT_TRUE(start(answering_runtime(), {}).ok());
  EXPECT_TRUE(web_view.start_navigation(L"https://example.com/", {.user_initiated = true}));
  EXPECT_FALSE(web_view.start_navigation(L"http://127.0.0.1:9876/next"));
  // The worker takes its jobs in order: a hand-over would come before the reply to a later request.
  web_view.receive_message(
      L"http://127.0.0.1:9876/next",
      LR"({"document":"d","ticket":1,"request":"{\"id\":1,\"module\":\"application\",\"operation\":\"name\"}"})");
  // The reply arrives through the message loop, so it has to be pumped; once it is here, the
  // worker is past any earlier hand-over.
  ASSERT_TRUE(test::pump_until([&] { return !web_view.posted.empty(); }));
  EXPECT_TRUE(opened_urls().empty());
}

TEST_F(Win32Application, DownloadsOfTheWindowsOriginAreLeftToTheRuntimeAndOthersRefused) {
  web_view.offers_downloads = true;
  ASSERT_TRUE(start(answering_runtime(), {.open_links_externally = true}).ok());
  const std::pair<const wchar_t*, bool> downloads[] = {
      {L"http://127.0.0.1:9876/export.csv", false},
      {L"blob:http://127.0.0.1:9876/8d4c9a1e", false},
      {L"http://127.0.0.2:8000/file", true},
      {L"http://localhost:9876/export.csv", true},
      {L"https://example.com/file", true},
      {L"data:text/plain,made%20by%20a%20script", true},
      {L"", true},
  };
  for (const auto& [address, refused] : downloads) {
    const auto started = web_view.start_download(address);
    EXPECT_EQ(started.cancelled, refused) << address;
    // Checked for allowed and refused downloads alike, so neither path may skip the release.
    EXPECT_TRUE(started.references_returned) << address;
  }
}

TEST_F(Win32Application, AMissingRuntimeFailsStartUpWithoutShowingAWindowOrCallingSetup) {
  bool setup_called = false;
  // The starter fails directly and never calls its handler, so the error has to come from its
  // return value.
  const Status started = start([](EnvironmentHandler*) { return runtime_failure("no runtime is registered"); },
                               {.setup = [&](const AppHandle&) {
                                 setup_called = true;
                                 return Status::success();
                               }});
  ASSERT_FALSE(started.ok());
  // rfind from position 0 can match only at the start, so this is a prefix test; what follows the
  // advice is left open.
  EXPECT_EQ(started.error().rfind("cannot create the window \"main\": " + std::string(INSTALL_RUNTIME_ADVICE), 0), 0u)
      << started.error();
  EXPECT_FALSE(setup_called);
  EXPECT_EQ(app->window("main"), nullptr);
}

TEST_F(Win32Application, ARuntimeThatNeverAnswersIsGivenUpOnAfterThePatienceRunsOut) {
  // Reports success but never calls the handler, so only the patience can end the wait; 300 ms
  // keeps the test short.
  const Status started = start([](EnvironmentHandler*) { return Status::success(); }, {}, 300ms);
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().find("did not answer"), std::string::npos) << started.error();
  EXPECT_NE(started.error().find(INSTALL_RUNTIME_ADVICE), std::string::npos) << started.error();
}

TEST_F(Win32Application, AnExitRequestFromAWorkerEndsTheLoopWithItsCode) {
  // Declared outside the hook because it outlives it, and joined below before it is destroyed.
  std::thread worker;
  ASSERT_TRUE(start(answering_runtime(), {.setup =
                                              [&](const AppHandle& handle) {
                                                // The thread takes its own copy of the handle, as
                                                // the hook's reference may end first. The request
                                                // can come before or after the loop is entered, and
                                                // the code 7 must survive both.
                                                worker = std::thread(
                                                    [handle] { EXPECT_TRUE(handle->request_exit(7).ok()); });
                                                return Status::success();
                                              }})
                  .ok());
  EXPECT_EQ(app->run_event_loop(), 7);
  worker.join();
  end_loop_thread();
  // With the loop thread ended, nobody can carry out the request, so it has to report failure.
  EXPECT_FALSE(app->request_exit(0).ok());
}

TEST_F(Win32Application, AReloadFromAWorkerRunsInTheWebView) {
  ASSERT_TRUE(start(answering_runtime(), {}).ok());
  // Launched explicitly as async: a deferred call would never become ready under the polling
  // below.
  auto reloaded =
      std::async(std::launch::async, [this] { return app->window("main")->run_script("location.reload()"); });
  // The script runs on this thread, so it must keep pumping; blocking on the future instead could
  // leave both threads waiting. The zero wait only polls.
  ASSERT_TRUE(test::pump_until([&] { return reloaded.wait_for(0s) == std::future_status::ready; }));
  EXPECT_TRUE(reloaded.get().ok());
  EXPECT_EQ(web_view.scripts_run, std::vector<std::wstring>{L"location.reload()"});
}

TEST_F(Win32Application, TheTrayIconIsFoundByItsIdentifierGetsItsEventsAndGoesFirstAtTheEnd) {
  std::vector<TrayEvent> events;
  ASSERT_TRUE(start(answering_runtime(), {}).ok());
  ASSERT_TRUE(app->create_tray(tray_config(events)).ok());
  EXPECT_FALSE(app->create_tray(tray_config(events)).ok()) << "one icon per identifier";
  ASSERT_TRUE(app->tray("orvane-main-tray"));
  EXPECT_EQ(app->tray("another"), nullptr);
  // Still one notification: the refused duplicate never reached the notification area.
  ASSERT_EQ(notifications.size(), 1u);
  // Refers into the vector, so it must not be used after another notification is recorded. The
  // send below plays the shell: icon number in wParam, mouse message in lParam.
  const auto& added = notifications[0].second;
  ::SendMessageW(added.hWnd, added.uCallbackMessage, added.uID, WM_LBUTTONUP);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].button, TrayEvent::Button::left);
  app->tear_down();
  // The last request on record must be the removal; otherwise a dead icon would stay in the
  // notification area.
  EXPECT_EQ(notifications.back().first, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(app->tray("orvane-main-tray"), nullptr);
}

TEST_F(Win32Application, TheWindowEventHandlerHearsTheCloseRequestWithItsApplication) {
  std::vector<WindowEvent::Kind> heard;
  std::vector<TrayPresence> presence_heard;
  ASSERT_TRUE(start(answering_runtime(), {.on_window_event =
                                              [&](const AppHandle& handle, Window& window, WindowEvent& event) {
                                                // Notes the kind before vetoing, so the list shows
                                                // that hiding the window raises no further event.
                                                heard.push_back(event.kind());
                                                presence_heard.push_back(handle->tray_presence());
                                                (void)window.hide();
                                                event.veto_close();
                                              }})
                  .ok());
  const auto window = std::dynamic_pointer_cast<AppWindow>(app->window("main"));
  ASSERT_TRUE(window);
  ::SendMessageW(window->handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(heard, std::vector<WindowEvent::Kind>{WindowEvent::Kind::close_requested});
  // No icon yet: nothing in the notification area could bring the window back.
  EXPECT_EQ(presence_heard, std::vector<TrayPresence>{TrayPresence::hidden});
  // The veto keeps the window alive and the hook's hide takes it off the screen, so both are
  // checked.
  EXPECT_TRUE(::IsWindow(window->handle()));
  EXPECT_FALSE(::IsWindowVisible(window->handle()));
}

TEST_F(Win32Application, TrayPresenceFollowsWhatTheNotificationAreaTook) {
  std::vector<TrayEvent> events;
  ASSERT_TRUE(start(answering_runtime(), {}).ok());
  // Hidden is also the answer while no tray exists at all.
  EXPECT_EQ(app->tray_presence(), TrayPresence::hidden);
  ASSERT_TRUE(app->create_tray(tray_config(events)).ok());
  EXPECT_EQ(app->tray_presence(), TrayPresence::shown);
  // Explorer starts again and this time refuses the icon.
  notification_area_accepts = false;
  ::SendMessageW(notifications.front().second.hWnd, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  // Presence follows the latest answer, not the earlier success.
  EXPECT_EQ(app->tray_presence(), TrayPresence::hidden);
  notification_area_accepts = true;
  ::SendMessageW(notifications.front().second.hWnd, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  // A refusal doesn't drop the tray: the next TaskbarCreated offers the icon again.
  EXPECT_EQ(app->tray_presence(), TrayPresence::shown);
}

}  // namespace
}  // namespace orvane::desktop::win32
