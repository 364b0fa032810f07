// The web view host's way from an environment to a page on screen, played
// against stand-ins of the runtime (stand_in_runtime.h).
#include "desktop/win32/web_view_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/win32/runtime/environment_loader.h"
#include "win32/desktop/stand_in_runtime.h"

namespace orvane::desktop::win32 {
namespace {

using Stage = WebViewHost::Stage;
using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using EnvironmentHandler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

// A bare number cast to a handle, with no window created behind it; the stages test checks that
// the controller is asked for with exactly this parent.
const HWND PARENT = reinterpret_cast<HWND>(0x1234);

// A host in a window that never shows, with the runtime's part played by the test.
class HostScene {
 public:
  HostScene() {
    // The callbacks capture the scene itself and write into its vectors, which is how the tests
    // see what the host reported or asked.
    host.emplace(WebViewHost::Options{
        .parent = PARENT,
        .url = L"http://127.0.0.1:9876/",
        .document_script = L"/* bridge */",
        .on_message =
            [this](const std::wstring& source, const std::wstring& message, WebViewHost::Reply reply) {
              messages.emplace_back(source, message);
              // Kept beyond the event, so a test can answer later, even after the host has been
              // destroyed.
              last_reply = std::move(reply);
            },
        .allow_navigation =
            [this](const std::wstring& address, NavigationCause cause) {
              // Recorded before the decision, so refused addresses appear here too, and an address
              // that is absent was never put to the filter.
              asked_to_navigate.push_back(address);
              causes.push_back(cause);
              return address.starts_with(L"http://127.0.0.1:9876/");
            },
        .failure_page = [this] { return L"<p>failure page " + std::to_wstring(++failure_pages) + L"</p>"; },
        .on_settled = [this](const Status& outcome) { settled.push_back(outcome); }});
  }

  // Starts the host with a starter that hands the runtime's handler to the test.
  void start(Status starter_answer = Status::success()) {
    // Nothing answers by itself: the starter only keeps the handler, and the host waits until the
    // test calls finish_environment. A failing starter_answer plays a runtime that can't even be
    // asked, and the handler is then left uncalled.
    host->start([this, starter_answer](EnvironmentHandler* handler) {
      // Takes a reference of its own, because the handler is invoked after the starter has
      // returned.
      environment_handler = com::ComRef<EnvironmentHandler>::retain(handler);
      return starter_answer;
    });
  }
  // Needs start() first, which supplies the handler. `made` may be null to play a failure, and the
  // call may come after the host has given up, to play a late answer.
  void finish_environment(HRESULT result, webview2::ICoreWebView2Environment* made) {
    environment_handler->vtbl->Invoke(environment_handler.get(), result, made);
  }
  // Plays the runtime from the environment to an added script: the page loads next.
  void reach_script_stage() {
    // The order is fixed: the host asks for the controller from within the environment's answer,
    // so finish_controller has a handler to call only after finish_environment.
    start();
    finish_environment(S_OK, &environment);
    environment.finish_controller(S_OK, &controller);
    ASSERT_EQ(host->stage(), Stage::adding_script);
  }
  void reach_ready() {
    reach_script_stage();
    web_view.finish_adding_script(S_OK);
    ASSERT_EQ(host->stage(), Stage::ready);
  }
  // Checks a final failure: reported exactly once, opening with the install advice and carrying
  // `cause` somewhere after it.
  void expect_failed_with(const std::string& cause) {
    EXPECT_EQ(host->stage(), Stage::failed);
    // Stops here if nothing was reported, since the lines below index the first entry.
    ASSERT_EQ(settled.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(settled[0].error().rfind(INSTALL_RUNTIME_ADVICE, 0), 0u) << settled[0].error();
    EXPECT_NE(settled[0].error().find(cause), std::string::npos) << settled[0].error();
  }

  // The host's callbacks hold this scene's address and the controller points at its web view, so a
  // copy would still be wired to the original.
  HostScene(const HostScene&) = delete;
  HostScene& operator=(const HostScene&) = delete;

  test::StandInWebView web_view;
  test::StandInController controller{&web_view};
  test::StandInEnvironment environment;
  std::optional<WebViewHost> host;
  com::ComRef<EnvironmentHandler> environment_handler;
  // Appended to, never overwritten, so a host that settled twice would show as two entries.
  std::vector<Status> settled;
  std::vector<std::pair<std::wstring, std::wstring>> messages;
  std::vector<std::wstring> asked_to_navigate;
  std::vector<NavigationCause> causes;
  // Raised before it is put into the text, so the first page reads "failure page 1" and the second
  // "failure page 2".
  int failure_pages = 0;
  WebViewHost::Reply last_reply;
};

// A load of the Engine's page that finds nothing listening, as the runtime reports it.
void fail_to_reach_the_engine(test::StandInWebView& web_view) {
  // False means the host let the navigation go on; only then does a connection failure make sense
  // as its end.
  ASSERT_FALSE(web_view.start_navigation(L"http://127.0.0.1:9876/"));
  web_view.complete_navigation(false, webview2::WEB_ERROR_CANNOT_CONNECT);
}

// The failure page the host asked the runtime for comes in and shows.
void show_failure_page(test::StandInWebView& web_view) {
  // The scene's filter would refuse about:blank, so getting through shows that the host recognises
  // its own page and doesn't consult the filter.
  ASSERT_FALSE(web_view.start_navigation(L"about:blank")) << "the host cancelled its own failure page";
  web_view.complete_navigation(true);
}

TEST(WebViewHostStages, EachStepWaitsForTheRuntimesAnswerToTheOneBefore) {
  HostScene scene;
  scene.start();
  EXPECT_EQ(scene.host->stage(), Stage::creating_environment);
  scene.finish_environment(S_OK, &scene.environment);
  EXPECT_EQ(scene.host->stage(), Stage::creating_controller);
  // One request only, under the host's own window.
  EXPECT_EQ(scene.environment.controller_parents, std::vector<HWND>{PARENT});
  scene.environment.finish_controller(S_OK, &scene.controller);
  EXPECT_EQ(scene.host->stage(), Stage::adding_script);
  EXPECT_EQ(scene.web_view.scripts_added, std::vector<std::wstring>{L"/* bridge */"});
  EXPECT_TRUE(scene.web_view.navigations.empty()) << "the first page must not load before the script is in place";
  // The outcome is held back until the script is in place; the controller's arrival alone doesn't
  // settle the start.
  EXPECT_TRUE(scene.settled.empty());
  scene.web_view.finish_adding_script(S_OK);
  EXPECT_EQ(scene.host->stage(), Stage::ready);
  EXPECT_EQ(scene.web_view.navigations, std::vector<std::wstring>{L"http://127.0.0.1:9876/"});
  ASSERT_EQ(scene.settled.size(), 1u);
  EXPECT_TRUE(scene.settled[0].ok());
}

TEST(WebViewHostStages, TheWebViewIsVisibleWithItsEventsHeardAndFillsTheWindow) {
  HostScene scene;
  // No controller exists yet, so the host has to remember this size and apply it once there is
  // one.
  scene.host->fit({0, 0, 1400, 900});
  scene.reach_ready();
  EXPECT_EQ(scene.controller.visibility, std::vector<BOOL>{TRUE});
  // A single entry: the remembered rectangle is applied once, not preceded by a default one.
  ASSERT_EQ(scene.controller.bounds.size(), 1u);
  EXPECT_EQ(scene.controller.bounds[0].right, 1400);
  EXPECT_EQ(scene.controller.bounds[0].bottom, 900);
  EXPECT_TRUE(scene.web_view.message_handler);
  EXPECT_TRUE(scene.web_view.navigation_handler);
  scene.host->fit({0, 0, 1600, 1000});
  EXPECT_EQ(scene.controller.bounds.back().right, 1600);
  scene.host->window_moved();
  scene.host->take_focus();
  EXPECT_EQ(scene.controller.position_notes, 1);
  EXPECT_EQ(scene.controller.focus_moves, 1);
}

TEST(WebViewHostStages, AFailureAtAnyStepIsFinalAndAdvisesInstallingTheRuntime) {
  struct Case {
    const char* name;
    // Plays the runtime up to the failing step in a scene of its own, leaving the host failed.
    std::function<void(HostScene&)> play;
    // Text the error must contain: the name of the refused call, or the result code in
    // hexadecimal, such as 0x80004005 for E_FAIL.
    const char* cause;
  };
  const Case cases[] = {
      {"starter refuses", [](auto& t) { t.start(runtime_failure("no runtime is registered")); },
       "no runtime is registered"},
      {"no environment",
       [](auto& t) {
         t.start();
         t.finish_environment(E_FAIL, nullptr);
       },
       "0x80004005"},
      {"environment error",
       [](auto& t) {
         t.start();
         // An environment comes along with the error, and the start must still fail: the result
         // decides, not the pointer.
         t.finish_environment(E_ACCESSDENIED, &t.environment);
       },
       "0x80070005"},
      {"controller refused",
       [](auto& t) {
         // Set before the environment arrives, because the host requests the controller inside
         // that answer. Here the request itself is refused, whereas the next case accepts it and
         // reports the failure in its completion.
         t.environment.create_controller_result = E_OUTOFMEMORY;
         t.start();
         t.finish_environment(S_OK, &t.environment);
       },
       "CreateCoreWebView2Controller"},
      {"no controller",
       [](auto& t) {
         t.start();
         t.finish_environment(S_OK, &t.environment);
         t.environment.finish_controller(E_ABORT, nullptr);
       },
       "0x80004004"},
      {"no web view",
       [](auto& t) {
         // The controller arrives with success, but asking it for its web view fails.
         t.controller.web_view = nullptr;
         t.start();
         t.finish_environment(S_OK, &t.environment);
         t.environment.finish_controller(S_OK, &t.controller);
       },
       "get_CoreWebView2"},
      {"messages refused",
       [](auto& t) {
         t.web_view.add_message_handler_result = E_FAIL;
         t.start();
         t.finish_environment(S_OK, &t.environment);
         t.environment.finish_controller(S_OK, &t.controller);
       },
       "add_WebMessageReceived"},
      {"script refused",
       [](auto& t) {
         t.reach_script_stage();
         t.web_view.finish_adding_script(E_FAIL);
       },
       "AddScriptToExecuteOnDocumentCreated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scene for each case, since failure is final and a failed host can't be started on
    // the next one.
    HostScene scene;
    c.play(scene);
    scene.expect_failed_with(c.cause);
    EXPECT_TRUE(scene.web_view.navigations.empty());
    // A failed host reports the refusal to the caller instead of dropping the script silently.
    EXPECT_FALSE(scene.host->run_script(L"location.reload()").ok());
  }
}

TEST(WebViewHostStages, GivingUpFailsAHostStillWaitingButNotAReadyOne) {
  HostScene scene;
  scene.start();
  scene.host->give_up("the runtime did not answer within 60 s");
  scene.expect_failed_with("did not answer");
  // The runtime's late answer finds nothing to act on.
  scene.finish_environment(S_OK, &scene.environment);
  // No controller was asked for, so the late environment didn't revive the failed start.
  EXPECT_TRUE(scene.environment.controller_parents.empty());

  HostScene ready;
  ready.reach_ready();
  ready.host->give_up("too late");
  EXPECT_EQ(ready.host->stage(), Stage::ready);
  // Still the one success from reaching ready; giving up afterwards adds no second outcome.
  EXPECT_EQ(ready.settled.size(), 1u);
}

TEST(WebViewHostStages, ScriptsRunOnlyOnceReady) {
  HostScene scene;
  scene.start();
  // Refused outright, not queued: the list at the end holds one script although two were asked
  // for.
  EXPECT_FALSE(scene.host->run_script(L"location.reload()").ok());
  scene.finish_environment(S_OK, &scene.environment);
  scene.environment.finish_controller(S_OK, &scene.controller);
  scene.web_view.finish_adding_script(S_OK);
  EXPECT_TRUE(scene.host->run_script(L"location.reload()").ok());
  EXPECT_EQ(scene.web_view.scripts_run, std::vector<std::wstring>{L"location.reload()"});
}

TEST(WebViewHostStages, StringMessagesReachTheHandlerWithTheRuntimesSourceAndRepliesGoBack) {
  HostScene scene;
  scene.reach_ready();
  scene.web_view.receive_message(L"http://127.0.0.1:9876/app", L"{\"ticket\":1}");
  scene.web_view.receive_message(L"http://127.0.0.1:9876/app", std::nullopt);  // not a string: dropped
  ASSERT_EQ(scene.messages.size(), 1u);
  EXPECT_EQ(scene.messages[0].first, L"http://127.0.0.1:9876/app");
  EXPECT_EQ(scene.messages[0].second, L"{\"ticket\":1}");
  // The reply was stored during the event and is called after it, and it ends up as a message
  // posted to the page.
  scene.last_reply(L"{\"reply\":1}");
  EXPECT_EQ(scene.web_view.posted, std::vector<std::wstring>{L"{\"reply\":1}"});
}

TEST(WebViewHostStages, RepliesToAClosedWebViewGoNowhere) {
  HostScene scene;
  scene.reach_ready();
  scene.web_view.receive_message(L"http://127.0.0.1:9876/", L"hello");
  scene.host.reset();
  // The reply outlives the host it came from, so it must notice that the host is gone before
  // touching the web view.
  scene.last_reply(L"late");
  EXPECT_TRUE(scene.web_view.posted.empty());
}

TEST(WebViewHostStages, TopLevelNavigationsGoOnOnlyWhenTheFilterLetsThem) {
  HostScene scene;
  scene.reach_ready();
  EXPECT_FALSE(scene.web_view.start_navigation(L"http://127.0.0.1:9876/next"));
  EXPECT_TRUE(scene.web_view.start_navigation(L"https://example.com/"));
  // The filter would allow this address, so a true result can only come from the earlier
  // cancellation being left in place.
  EXPECT_TRUE(scene.web_view.start_navigation(L"http://127.0.0.1:9876/", {.cancelled_already = true}))
      << "a cancelled navigation stays cancelled";
  EXPECT_EQ(scene.asked_to_navigate,
            (std::vector<std::wstring>{L"http://127.0.0.1:9876/next", L"https://example.com/"}))
      << "a navigation cancelled already is not asked about";
}

TEST(WebViewHostStages, OnlyAUsersNavigationWithoutARedirectCountsAsTheirClick) {
  HostScene scene;
  scene.reach_ready();
  using enum NavigationCause;
  // How the navigation began, paired with the cause the filter should be told. Both flags matter:
  // a user's click that was then redirected counts as `other`, because the address is no longer
  // the one clicked.
  const std::pair<test::NavigationStart, NavigationCause> cases[] = {
      {{.user_initiated = true}, user_click},
      {{.user_initiated = true, .redirected = true}, other},
      {{.user_initiated = false}, other},
      {{.user_initiated = false, .redirected = true}, other},
  };
  std::vector<NavigationCause> expected;
  for (const auto& [how, cause] : cases) {
    // The address is refused whatever the cause, so the result is the same each time; what differs
    // is the cause recorded by the filter.
    EXPECT_TRUE(scene.web_view.start_navigation(L"https://example.com/", how));
    expected.push_back(cause);
  }
  EXPECT_EQ(scene.causes, expected);
}

TEST(WebViewHostFailurePage, OnlyALoadThatFoundNoServerShowsIt) {
  struct Case {
    int status;
    // Whether the host's failure page replaces the result.
    bool shows;
  };
  const Case cases[] = {
      {webview2::WEB_ERROR_CANNOT_CONNECT, true},
      {webview2::WEB_ERROR_CONNECTION_RESET, true},
      {webview2::WEB_ERROR_CONNECTION_ABORTED, true},
      {webview2::WEB_ERROR_TIMEOUT, true},
      {webview2::WEB_ERROR_SERVER_UNREACHABLE, true},
      {webview2::WEB_ERROR_INVALID_SERVER_RESPONSE, true},
      {webview2::WEB_ERROR_DISCONNECTED, true},
      {webview2::WEB_ERROR_OPERATION_CANCELED, false},
      {0 /* unknown, as for an HTTP error status */, false},
      {5 /* certificate invalid */, false},
  };
  for (const auto& c : cases) {
    HostScene scene;
    scene.reach_ready();
    ASSERT_FALSE(scene.web_view.start_navigation(L"http://127.0.0.1:9876/"));
    scene.web_view.complete_navigation(false, c.status);
    // The page must be handed over by NavigateToString, and the next check sees that its text
    // wasn't even asked for when it isn't shown.
    EXPECT_EQ(scene.web_view.documents.size(), c.shows ? 1u : 0u) << "status " << c.status;
    EXPECT_EQ(scene.failure_pages, c.shows ? 1 : 0) << "status " << c.status;
  }
}

TEST(WebViewHostFailurePage, StandsInForTheEnginesPageUntilARetryOrReloadReachesIt) {
  HostScene scene;
  scene.reach_ready();
  fail_to_reach_the_engine(scene.web_view);
  EXPECT_EQ(scene.web_view.documents, std::vector<std::wstring>{L"<p>failure page 1</p>"});
  show_failure_page(scene.web_view);
  EXPECT_EQ(scene.asked_to_navigate, std::vector<std::wstring>{L"http://127.0.0.1:9876/"})
      << "the failure page is the host's own and is not held to the window's addresses";

  // The Shell's reload, meant for the Engine's page, asks for its address again.
  EXPECT_TRUE(scene.host->run_script(L"location.reload()").ok());
  EXPECT_TRUE(scene.web_view.scripts_run.empty()) << "the script ran in the failure page";
  EXPECT_EQ(scene.web_view.navigations.back(), L"http://127.0.0.1:9876/");
  fail_to_reach_the_engine(scene.web_view);
  EXPECT_EQ(scene.failure_pages, 2) << "each failure asks for the page afresh: what it says may have changed";
  show_failure_page(scene.web_view);

  // Two by now, the first load and the one run_script caused; the retry makes it three, and the
  // later retry must leave it at three.
  const auto navigations = scene.web_view.navigations.size();
  EXPECT_TRUE(scene.host->retry_failed_load().ok());
  ASSERT_EQ(scene.web_view.navigations.size(), navigations + 1);
  EXPECT_EQ(scene.web_view.navigations.back(), L"http://127.0.0.1:9876/");
  ASSERT_FALSE(scene.web_view.start_navigation(L"http://127.0.0.1:9876/"));
  scene.web_view.complete_navigation(true);  // the Engine answers now

  // The Engine's page shows: a retry does nothing, and scripts run in it.
  EXPECT_TRUE(scene.host->retry_failed_load().ok());
  EXPECT_EQ(scene.web_view.navigations.size(), navigations + 1);
  EXPECT_TRUE(scene.host->run_script(L"location.reload()").ok());
  EXPECT_EQ(scene.web_view.scripts_run, std::vector<std::wstring>{L"location.reload()"});
}

// The service went down: the Engine's page gives way to the failure page,
// which a retry then replaces with the Engine's page again.
TEST(WebViewHostFailurePage, PutUpInPlaceOfAPageThatStoppedAnsweringAndRetriedLater) {
  HostScene scene;
  scene.reach_ready();
  ASSERT_FALSE(scene.web_view.start_navigation(L"http://127.0.0.1:9876/"));
  scene.web_view.complete_navigation(true);

  // No navigation has failed here; the host is told to replace a page that loaded well.
  EXPECT_TRUE(scene.host->show_failure_page().ok());
  EXPECT_EQ(scene.web_view.documents, std::vector<std::wstring>{L"<p>failure page 1</p>"});
  // A retry while it is on its way already asks for the Engine's page.
  const auto navigations = scene.web_view.navigations.size();
  // The failure page's own navigation hasn't been played yet, so the host must count it as up from
  // the moment it asks for it.
  EXPECT_TRUE(scene.host->retry_failed_load().ok());
  ASSERT_EQ(scene.web_view.navigations.size(), navigations + 1);
  EXPECT_EQ(scene.web_view.navigations.back(), L"http://127.0.0.1:9876/");
}

TEST(WebViewHostFailurePage, ACancelledNavigationKeepsTheFailurePageAndItsAddress) {
  HostScene scene;
  scene.reach_ready();
  fail_to_reach_the_engine(scene.web_view);
  show_failure_page(scene.web_view);
  // The filter refuses the address, and the runtime then ends that navigation as cancelled, which
  // the next line plays.
  ASSERT_TRUE(scene.web_view.start_navigation(L"https://example.com/"));
  scene.web_view.complete_navigation(false, webview2::WEB_ERROR_OPERATION_CANCELED);
  EXPECT_TRUE(scene.host->retry_failed_load().ok());
  // The retry goes to the address that failed, not to example.com, the last one attempted.
  EXPECT_EQ(scene.web_view.navigations.back(), L"http://127.0.0.1:9876/");
}

TEST(WebViewHostFailurePage, WithoutOneTheRuntimesOwnErrorPageStays) {
  HostScene scene;
  // Replaces the scene's host with one that has no callbacks at all. Without a filter navigations
  // go on, as the helper below relies on, and without failure_page there is nothing to put up.
  scene.host.emplace(WebViewHost::Options{.parent = PARENT, .url = L"http://127.0.0.1:9876/"});
  scene.reach_ready();
  fail_to_reach_the_engine(scene.web_view);
  EXPECT_TRUE(scene.web_view.documents.empty());
  EXPECT_TRUE(scene.host->retry_failed_load().ok());
  // The one entry is the first load made on reaching ready.
  EXPECT_EQ(scene.web_view.navigations.size(), 1u) << "a retry with no failure page on screen loaded something";
}

TEST(WebViewHostStages, APagesRequestForANewWindowOpensNone) {
  HostScene scene;
  scene.reach_ready();
  // True means the event was marked handled, which keeps the runtime from opening a window.
  EXPECT_TRUE(scene.web_view.request_new_window());
  scene.host.reset();
  EXPECT_FALSE(scene.web_view.request_new_window()) << "a late event must find nothing to act on";
}

// The menus the runtime offers for what lies under the pointer, by its
// unlocalized names, as the GTK test plays WebKit's.
TEST(WebViewHostContextMenu, OnlyEditingEntriesStayAndAnEmptyMenuDoesNotOpen) {
  using Entries = std::vector<std::wstring>;
  struct Case {
    const char* name;
    // In the text field case undo, redo, emoji and the rest go, and so do the separators left at
    // the edges or side by side; only the one between paste and selectAll still parts two kept
    // entries.
    Entries offered, kept;
  };
  const Case cases[] = {
      {"page background",
       {L"back", L"forward", L"reload", L"-", L"saveAs", L"print", L"share", L"-", L"inspectElement"},
       {}},
      {"text field",
       {L"emoji", L"-", L"undo", L"redo", L"-", L"cut", L"copy", L"paste", L"pasteAndMatchStyle", L"-", L"selectAll",
        L"-", L"spellCheck", L"-", L"inspectElement"},
       {L"cut", L"copy", L"paste", L"-", L"selectAll"}},
      {"selected text", {L"copy", L"copyLinkToHighlight", L"-", L"webCapture", L"-", L"inspectElement"}, {L"copy"}},
      {"link", {L"openLinkInNewWindow", L"saveLinkAs", L"copyLinkLocation", L"-", L"inspectElement"}, {}},
      {"image", {L"saveImageAs", L"copyImage", L"copyImageLocation", L"-", L"inspectElement"}, {}},
      {"separators only between kept entries",
       {L"-", L"copy", L"-", L"-", L"reload", L"-", L"selectAll", L"-"},
       {L"copy", L"-", L"selectAll"}},
      {"names are the runtime's, exactly", {L"Copy", L"select all", L"selectall", L"SelectAll"}, {}},
  };
  HostScene scene;
  // Set before the start, because the host asks for the interface and registers its handler while
  // setting up.
  scene.web_view.offers_context_menus = true;
  scene.reach_ready();
  // One host serves all the cases in turn, so no menu may leave anything behind that changes the
  // next.
  for (const Case& c : cases) {
    const test::ShownMenu shown = scene.web_view.request_context_menu(c.offered);
    EXPECT_EQ(shown.entries, c.kept) << c.name;
    EXPECT_EQ(shown.handled, c.kept.empty()) << c.name << ": only a menu left empty is kept from opening";
    EXPECT_TRUE(shown.references_returned) << c.name;
  }
}

TEST(WebViewHostContextMenu, WithoutTheEventOrTheMenuTheRuntimesOwnStaysAndTheHostIsReady) {
  const std::vector<std::wstring> page = {L"back", L"reload"};
  HostScene old_runtime;  // no ICoreWebView2_11
  old_runtime.reach_ready();
  EXPECT_FALSE(old_runtime.web_view.context_menu_handler);
  EXPECT_EQ(old_runtime.web_view.request_context_menu(page).entries, page);

  HostScene refusing;
  refusing.web_view.offers_context_menus = true;
  // The interface is there but registering fails; unlike a refused message handler, this doesn't
  // fail the start.
  refusing.web_view.add_context_menu_handler_result = E_FAIL;
  refusing.reach_ready();
  EXPECT_EQ(refusing.web_view.request_context_menu(page).entries, page);

  HostScene unreadable;
  unreadable.web_view.offers_context_menus = true;
  // The event arrives but its entries can't be read, so the host must leave the menu as it is and
  // not mark it handled, or no menu would open.
  unreadable.web_view.refuses_menu_items = true;
  unreadable.reach_ready();
  const test::ShownMenu shown = unreadable.web_view.request_context_menu(page);
  EXPECT_EQ(shown.entries, page);
  EXPECT_FALSE(shown.handled);
}

TEST(WebViewHostContextMenu, AClosedHostLeavesTheMenuAloneAndGivesBackTheInterface) {
  HostScene scene;
  scene.web_view.offers_context_menus = true;
  scene.reach_ready();
  scene.host.reset();
  EXPECT_EQ(scene.web_view.context_menus.references, 1u);
  const std::vector<std::wstring> page = {L"back", L"reload"};
  EXPECT_EQ(scene.web_view.request_context_menu(page).entries, page) << "a late event must find nothing to act on";
}

TEST(WebViewHostStages, ClosingClosesTheControllerAndGivesBackEveryReference) {
  HostScene scene;
  scene.reach_ready();
  scene.host.reset();
  EXPECT_EQ(scene.controller.closes, 1);
  EXPECT_EQ(scene.controller.references, 1u);
  EXPECT_EQ(scene.web_view.references, 1u);
  EXPECT_EQ(scene.environment.references, 1u);
}

TEST(WebViewHostStages, AFailedHostClosesWhatItHadMade) {
  HostScene scene;
  scene.reach_script_stage();
  // The host object stays alive here: it must close the controller and let go of its references on
  // failing, not only when destroyed.
  scene.web_view.finish_adding_script(E_FAIL);
  EXPECT_EQ(scene.controller.closes, 1);
  EXPECT_EQ(scene.controller.references, 1u);
  EXPECT_EQ(scene.web_view.references, 1u);
}

TEST(WebViewHostRest, HiddenTheWebViewRestsWhereTheRuntimeOffersItAndShownItWakes) {
  using Calls = std::vector<std::string>;
  struct Case {
    const char* name;
    bool suspend, memory_target;
    // `hidden` is the whole list of calls after hiding, `shown` the whole list after showing
    // again, so it repeats the first. Order counts: memory is lowered before suspending, and the
    // web view resumes before memory is raised.
    Calls hidden, shown;
  };
  const Case cases[] = {
      {"both", true, true, {"memory 1", "suspended"}, {"memory 1", "suspended", "resumed", "memory 0"}},
      {"suspending only", true, false, {"suspended"}, {"suspended", "resumed"}},
      {"memory target only", false, true, {"memory 1"}, {"memory 1", "memory 0"}},
      {"neither", false, false, {}, {}},
  };
  for (const auto& c : cases) {
    HostScene scene;
    scene.web_view.offers_suspend = c.suspend;
    scene.web_view.offers_memory_target = c.memory_target;
    scene.reach_ready();
    scene.host->set_visible(false);
    scene.host->set_visible(false);  // hidden twice: asked once
    EXPECT_EQ(scene.web_view.rest_calls, c.hidden) << c.name;
    // The leading TRUE comes from setting up; the second set_visible(false) adds nothing.
    EXPECT_EQ(scene.controller.visibility, (std::vector<BOOL>{TRUE, FALSE})) << c.name;
    scene.host->set_visible(true);
    scene.host->set_visible(true);
    EXPECT_EQ(scene.web_view.rest_calls, c.shown) << c.name;
    EXPECT_EQ(scene.controller.visibility, (std::vector<BOOL>{TRUE, FALSE, TRUE})) << c.name;
    EXPECT_EQ(scene.host->stage(), Stage::ready) << c.name << ": a missing interface is no failure";
    scene.host.reset();
    EXPECT_EQ(scene.web_view.suspendable.references, 1u) << c.name;
    EXPECT_EQ(scene.web_view.memory_target.references, 1u) << c.name;
    EXPECT_EQ(scene.web_view.references, 1u) << c.name;
  }
}

TEST(WebViewHostRest, AWindowHiddenBeforeTheWebViewExistsGetsAnInvisibleOne) {
  HostScene scene;
  scene.web_view.offers_suspend = true;
  scene.web_view.offers_memory_target = true;
  // Called before there is any controller, so the host has to keep the wish and apply it when one
  // arrives.
  scene.host->set_visible(false);
  scene.reach_ready();
  // A lone FALSE: the web view isn't made visible for a moment and then hidden.
  EXPECT_EQ(scene.controller.visibility, std::vector<BOOL>{FALSE});
  scene.host->set_visible(true);
  EXPECT_EQ(scene.controller.visibility, (std::vector<BOOL>{FALSE, TRUE}));
  // No suspending or lowering of memory was recorded while hidden, yet showing the window still
  // sends both waking calls.
  EXPECT_EQ(scene.web_view.rest_calls, (std::vector<std::string>{"resumed", "memory 0"}));
}

}  // namespace
}  // namespace orvane::desktop::win32
