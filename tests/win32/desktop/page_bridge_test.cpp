// A window's page messages through the bridge and back to the page: who
// asks is the address the runtime reports, whatever the page writes.
#include "desktop/win32/page_bridge.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/bridge/json.h"
#include "desktop/win32/loop_thread.h"
#include "desktop/win32/page_messages.h"
#include "desktop/win32/wide_text.h"
#include "win32/desktop/stand_in_runtime.h"
#include "support/win32/message_pump.h"

namespace orvane::desktop::win32 {
namespace {

using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

// Passed as the source of a message, these two addresses decide the outcome, since the tests send
// the same requests from both. ENGINE_PAGE is also the address the host is started with.
const wchar_t* const ENGINE_PAGE = L"http://127.0.0.1:9876/";
const wchar_t* const LOCAL_PAGE = L"orvane://localhost/index.html";

AppConfig granting_config() {
  AppConfig config;
  config.identity = {.product_name = "Orvane", .version = "1.0.8", .identifier = "com.orvane.shell"};
  config.grants = {
      .window_label = "main", .operations = {"application.name", "opener.open_url"}, .url_scope = {"https://*"}};
  config.local_content = {.scheme = "orvane", .files = {}};
  return config;
}

// A ready web view of the window `label`, its messages going through a bridge worker.
class BridgedWebView {
 public:
  explicit BridgedWebView(const std::string& label) {
    EXPECT_TRUE(bind_loop_thread().ok());
    // The lock is shared with opened_urls, so the bridge may call this on another thread while the
    // test reads the list.
    const auto open_url = [this](const std::string& url) {
      std::lock_guard lock(mutex);
      opened.push_back(url);
      return true;
    };
    auto worker = std::make_shared<BridgeWorker>(granting_config(),
                                                 bridge::Services{.open_url = open_url, .facility_version = "test"});
    host.emplace(WebViewHost::Options{.url = ENGINE_PAGE, .on_message = page_message_handler(worker, label)});
    // Answers all three start-up steps inside the start call. The order matters: each answer makes
    // the host register the handler that the next one fires, and an answer without a handler does
    // nothing, so the host would not reach the ready stage.
    host->start([this](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
      handler->vtbl->Invoke(handler, S_OK, &environment);
      environment.finish_controller(S_OK, &controller);
      web_view.finish_adding_script(S_OK);
      return Status::success();
    });
    EXPECT_EQ(host->stage(), WebViewHost::Stage::ready);
  }
  ~BridgedWebView() {
    host.reset();
    end_loop_thread();
  }

  // The bridge's reply to `request`, sent from `source`; nothing when no reply came.
  std::optional<bridge::Json> ask(const wchar_t* source, const std::string& request) {
    // The request travels as a string inside the envelope, not as a nested object. The document
    // and ticket are the ones read_reply expects back.
    const std::string message =
        bridge::to_json_text(bridge::Json::Object{{"document", "doc-1"}, {"ticket", 9}, {"request", request}});
    // Counted before sending, so a reply to an earlier ask is not taken for this one: on a second
    // ask the count is 1 and the wait ends at 2.
    const size_t before = web_view.posted.size();
    web_view.receive_message(source, to_wide(message));
    if (!test::pump_until([&] { return web_view.posted.size() > before; }, std::chrono::milliseconds(3000)))
      return std::nullopt;
    return read_reply(web_view.posted.back());
  }
  std::vector<std::string> opened_urls() {
    std::lock_guard lock(mutex);
    return opened;
  }

  test::StandInWebView web_view;
  test::StandInController controller{&web_view};
  test::StandInEnvironment environment;

 private:
  // Parses twice, because the envelope's reply member is itself JSON text. An envelope for another
  // document or ticket counts as no reply.
  static std::optional<bridge::Json> read_reply(const std::wstring& posted) {
    const auto envelope = bridge::parse_json(to_utf8(posted), 2);
    if (!envelope || !envelope->as_object()) return std::nullopt;
    const auto& members = *envelope->as_object();
    if (members.at("document") != bridge::Json("doc-1") || members.at("ticket") != bridge::Json(9)) return std::nullopt;
    return bridge::parse_json(*members.at("reply").as_string(), 8);
  }

  std::mutex mutex;
  std::vector<std::string> opened;
  // Optional so that the constructor can build it after the worker and the destructor can end it
  // early.
  std::optional<WebViewHost> host;
};

std::string ask_name() { return R"({"id":1,"module":"application","operation":"name"})"; }
// The address is pasted in unescaped, so it must hold no quote or backslash.
std::string ask_to_open(const std::string& url) {
  return R"({"id":2,"module":"opener","operation":"open_url","args":{"url":")" + url + R"("}})";
}

// Nothing means that the reply carries no error member or is not an object.
std::optional<std::string> error_of(const bridge::Json& reply) {
  const auto* members = reply.as_object();
  if (members == nullptr || !members->contains("error")) return std::nullopt;
  return *members->at("error").as_string();
}

// The window is the granted one, so the refusal can come only from the source address.
TEST(Win32PageBridge, TheEnginesPageIsRefusedEveryOperation) {
  BridgedWebView main_window("main");
  const auto name = main_window.ask(ENGINE_PAGE, ask_name());
  ASSERT_TRUE(name);
  EXPECT_EQ(error_of(*name), "not allowed");
  // The link rule's request for a link in the Engine's page opens nothing.
  const auto opened = main_window.ask(ENGINE_PAGE, ask_to_open("https://example.com/"));
  ASSERT_TRUE(opened);
  EXPECT_EQ(error_of(*opened), "not allowed");
  EXPECT_TRUE(main_window.opened_urls().empty());
}

TEST(Win32PageBridge, LocalContentOfTheGrantedWindowIsAnswered) {
  BridgedWebView main_window("main");
  const auto name = main_window.ask(LOCAL_PAGE, ask_name());
  ASSERT_TRUE(name);
  EXPECT_EQ(name->as_object()->at("value"), bridge::Json("Orvane"));
  const auto opened = main_window.ask(LOCAL_PAGE, ask_to_open("https://example.com/"));
  ASSERT_TRUE(opened);
  EXPECT_EQ(error_of(*opened), std::nullopt);
  EXPECT_EQ(main_window.opened_urls(), std::vector<std::string>{"https://example.com/"});
}

// Same page and request as in the granted case; only the label differs.
TEST(Win32PageBridge, LocalContentOfAnotherWindowIsRefused) {
  BridgedWebView other_window("settings");
  const auto name = other_window.ask(LOCAL_PAGE, ask_name());
  ASSERT_TRUE(name);
  EXPECT_EQ(error_of(*name), "not allowed");
}

TEST(Win32PageBridge, AMessageThatIsNotTheRelaysEnvelopeGetsNoReply) {
  BridgedWebView main_window("main");
  main_window.web_view.receive_message(LOCAL_PAGE, L"{\"request\":\"x\"}");
  // The condition is never true, so this pumps for the full 300 ms and gives a late reply time to
  // show up.
  test::pump_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(main_window.web_view.posted.empty());
}

}  // namespace
}  // namespace orvane::desktop::win32
