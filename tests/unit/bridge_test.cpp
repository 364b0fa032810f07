/*
 * Sends page URLs, window labels and JSON request texts to Bridge::handle and checks the reply
 * text that comes back. Most tests build a request with request_text, pass it through the fixture,
 * which parses the reply and checks its shape, and then compare its value or error member exactly.
 * The fixture's opener records URLs instead of opening them, so a test can check both the answer
 * and that a refused request had no side effect. Tests that need other grants, another scheme or
 * no services build their own Bridge from a changed test_config.
 */
#include "desktop/bridge/bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/bridge/json.h"
#include "platform/utf8.h"
#include "shell/web_grants.h"
#include "support/capture_log.h"

namespace orvane::desktop::bridge {
namespace {

using namespace std::string_view_literals;

constexpr const char* LOCAL_PAGE = "orvane://localhost/index.html";
constexpr const char* ENGINE_PAGE = "http://127.0.0.1:9876/";
// The tests expect this one text for a wrong page, a wrong window, an ungranted operation and a
// URL outside the scope alike, so a reply does not tell the page which check refused it.
constexpr std::string_view NOT_ALLOWED = "not allowed";
constexpr std::string_view NOT_SUPPORTED = "not supported by this application";
constexpr std::string_view INVALID_ARGUMENTS = "invalid arguments";
constexpr std::string_view MALFORMED = "malformed request";

// The grants are chosen for the tests: paths.resolve and menus.popup are granted though the bridge
// answers them as not supported, and paths.resolve_directory is left out so that it can be
// refused. Changing the list changes what those tests prove.
AppConfig test_config(std::string scheme = "orvane") {
  AppConfig config;
  config.identity = {.product_name = "Orvane", .version = "1.0.8", .identifier = "com.orvane.shell"};
  config.grants = {
      .window_label = "main",
      .operations = {"application.name", "application.version", "application.identifier",
                     "application.facility_version", "application.supports_multiple_windows", "paths.basename",
                     "paths.dirname", "paths.extname", "paths.is_absolute", "paths.join", "paths.normalize",
                     "paths.resolve", "menus.popup", "opener.open_url"},
      .url_scope = {"mailto:*", "tel:*", "http://*", "https://*"},
  };
  config.local_content = {.scheme = std::move(scheme), .files = {}};
  return config;
}

// Always writes all four members, with id 7 unless told otherwise. Requests that lack a member,
// repeat one or are not JSON cannot be built here, so the tests write those by hand.
std::string request_text(std::string_view module, std::string_view operation, Json args = Json::Object{}, Json id = 7) {
  return to_json_text(
      Json::Object{{"id", id}, {"module", std::string(module)}, {"operation", std::string(operation)}, {"args", args}});
}

// Checks the reply's shape, whatever was asked, and gives its members.
Json::Object checked_reply(const std::string& reply) {
  EXPECT_TRUE(platform::is_valid_utf8(reply));
  const auto parsed = parse_json(reply, 32);
  // An unreadable reply is recorded as a failure and becomes an empty object, which value_of and
  // error_of can still take.
  if (!parsed || !parsed->as_object()) {
    ADD_FAILURE() << "reply is not a JSON object: " << reply;
    return {};
  }
  const Json::Object& members = *parsed->as_object();
  // Stays null both when "ok" is missing and when it is not a boolean, so the check below covers
  // the two cases at once.
  const bool* ok = members.contains("ok") ? members.at("ok").as_bool() : nullptr;
  EXPECT_TRUE(ok != nullptr) << reply;
  EXPECT_TRUE(members.contains("id")) << reply;
  // Exactly three members: "ok", "id" and one of "value" or "error". Together with the check
  // below, this rules out a reply that carries both or adds something else.
  EXPECT_EQ(members.size(), 3u) << reply;
  EXPECT_TRUE(members.contains(ok && *ok ? "value" : "error")) << reply;
  return members;
}

// GoogleTest builds a new fixture for each test, so the record of opened URLs starts empty and the
// opener starts out succeeding.
class BridgeTest : public testing::Test {
 protected:
  Json::Object call(std::string_view request, const Sender& sender = {LOCAL_PAGE, "main"}) {
    return checked_reply(bridge_.handle(sender, request));
  }

  // Asks for application.name, which is granted and takes no arguments, so only the page URL and
  // the window label can decide the answer.
  Json::Object call_from(const std::string& page_url, const std::string& window_label) {
    return call(request_text("application", "name"), {page_url, window_label});
  }

  Json::Object open(const Json& url) { return call(request_text("opener", "open_url", Json::Object{{"url", url}})); }

  std::vector<std::string> opened_;
  // The opener reads this through the captured fixture at the time of the call, so a test may
  // change it after the bridge has been built.
  bool open_succeeds_ = true;
  // Declared after the two members its opener uses, so they are built before the bridge and
  // destroyed after it.
  Bridge bridge_{test_config(), Services{.open_url =
                                             [this](const std::string& url) {
                                               // Recorded before the result is returned, so a
                                               // failed attempt counts as well.
                                               opened_.push_back(url);
                                               return open_succeeds_;
                                             },
                                         .facility_version = "facility 2.1"}};
};

// The stand-by text makes a missing member show up as a failed comparison. It must not be null,
// because null is the real value of a successful open_url.
Json value_of(const Json::Object& reply) { return reply.contains("value") ? reply.at("value") : Json("<no value>"); }
Json error_of(const Json::Object& reply) { return reply.contains("error") ? reply.at("error") : Json("<no error>"); }

struct OriginCase {
  std::string_view page_url;
  bool local;
};

// Local means the scheme orvane and the host localhost, compared without regard to case, whatever
// path, query or fragment follows. An empty port, as in "localhost:/", counts as none, while a
// number is refused, even 80. User names, a trailing dot, percent escapes, backslashes, missing or
// extra slashes and a leading space must not be smoothed into a match, and neither must a local
// URL inside a blob: or data: URL.
const OriginCase ORIGINS[] = {
    {"orvane://localhost/index.html", true},
    {"orvane://localhost", true},
    {"orvane://localhost/a/b?x=1#top", true},
    {"ORVANE://LOCALHOST/", true},
    {"oRvAnE://localhost/", true},
    {"orvane://localhost:/", true},
    {"http://127.0.0.1:9876/", false},
    {"http://localhost/", false},
    {"https://localhost/", false},
    {"orvane://localhost.evil/", false},
    {"orvane://evil.localhost/", false},
    {"orvane://localhost./", false},
    {"orvane://localhost:1/", false},
    {"orvane://localhost:80/", false},
    {"orvane://localhost:99999/", false},
    {"orvane://user@localhost/", false},
    {"orvane://localhost@evil/", false},
    {"orvane://localhost%2e/", false},
    {"orvane://localhost\\evil/", false},
    {"orvane:localhost", false},
    {"orvane:/localhost/", false},
    {"orvane:///localhost/", false},
    {"orvanex://localhost/", false},
    {" orvane://localhost/", false},
    {"blob:orvane://localhost/0b1c", false},
    {"about:blank", false},
    {"file:///", false},
    {"file:///index.html", false},
    {"data:text/html,<p>orvane://localhost/</p>", false},
    {"", false},
};

TEST_F(BridgeTest, OnlyTheLocalOriginIsAllowed) {
  for (const auto& test : ORIGINS) {
    SCOPED_TRACE(test.page_url);
    const auto reply = call_from(std::string(test.page_url), "main");
    if (test.local) {
      EXPECT_EQ(value_of(reply), Json("Orvane"));
    } else {
      EXPECT_EQ(error_of(reply), Json(std::string(NOT_ALLOWED)));
    }
  }
}

// The label must match exactly: case and a trailing space count, and an empty label is not a
// wildcard. The local page is used throughout, so only the label can cause the refusal.
TEST_F(BridgeTest, OnlyTheGrantedWindowIsAllowed) {
  EXPECT_EQ(value_of(call_from(LOCAL_PAGE, "main")), Json("Orvane"));
  for (const char* label : {"Main", "main ", "other", ""}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(error_of(call_from(LOCAL_PAGE, label)), Json(std::string(NOT_ALLOWED)));
  }
}

// For https, port 443 is the default, so writing it out names the same origin, while 80 is a
// different one. The scheme orvane has no such default, which is why ORIGINS refuses each numbered
// port.
TEST(BridgeOrigin, ExplicitDefaultPortsAreTheSameOrigin) {
  const Bridge https(test_config("https"), {});
  const struct {
    std::string_view page_url;
    bool local;
  } cases[] = {{"https://localhost/", true}, {"https://localhost:443/", true}, {"https://localhost:80/", false}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.page_url);
    const auto reply =
        checked_reply(https.handle({std::string(test.page_url), "main"}, request_text("application", "name")));
    EXPECT_EQ(reply.at("ok"), Json(test.local));
  }
}

// With an empty scheme, simply joining scheme, "://" and host would give "://localhost", and the
// first page would match it. An empty scheme must therefore match nothing, not even a page of that
// very form.
TEST(BridgeOrigin, AnUnusableSchemeMakesNothingLocal) {
  const Bridge broken(test_config(""), {});
  for (const char* page : {"://localhost/", "orvane://localhost/"}) {
    const auto reply = checked_reply(broken.handle({page, "main"}, request_text("application", "name")));
    EXPECT_EQ(error_of(reply), Json(std::string(NOT_ALLOWED))) << page;
  }
}

// The table of wrong arguments uses this type too; there the value is a filler that is not
// compared.
struct OperationCase {
  std::string_view module;
  std::string_view operation;
  Json args;
  Json value;
};

// The first three answers come from the config's identity, but facility_version comes from the
// services. The path cases work on text: "/a", "b" and "../c" join to "/a/b/../c", which reduces
// to "/a/c"; dirname ignores the trailing slash of "/a/b/"; extname takes just the last suffix of
// "x.tar.gz".
const OperationCase CARRIED_OUT[] = {
    {"application", "name", Json::Object{}, "Orvane"},
    {"application", "version", Json::Object{}, "1.0.8"},
    {"application", "identifier", Json::Object{}, "com.orvane.shell"},
    {"application", "facility_version", Json::Object{}, "facility 2.1"},
    {"application", "supports_multiple_windows", Json::Object{}, false},
    {"paths", "basename", Json::Object{{"path", "/a/b.txt"}}, "b.txt"},
    {"paths", "basename", Json::Object{{"path", "/a/b.txt"}, {"suffix", ".txt"}}, "b"},
    {"paths", "dirname", Json::Object{{"path", "/a/b/"}}, "/a"},
    {"paths", "extname", Json::Object{{"path", "x.tar.gz"}}, ".gz"},
    {"paths", "is_absolute", Json::Object{{"path", "/x"}}, true},
    {"paths", "is_absolute", Json::Object{{"path", "x"}}, false},
    {"paths", "join", Json::Object{{"paths", Json::Array{"/a", "b", "../c"}}}, "/a/c"},
    {"paths", "normalize", Json::Object{{"path", "/a//./b/.."}}, "/a"},
};

TEST_F(BridgeTest, GrantedOperationsAnswer) {
  for (const auto& test : CARRIED_OUT) {
    SCOPED_TRACE(std::string(test.module) + "." + std::string(test.operation));
    EXPECT_EQ(value_of(call(request_text(test.module, test.operation, test.args))), test.value);
  }
}

// Leaving "args" out counts as having none, but an explicit null is malformed, as the table of
// malformed requests shows.
TEST_F(BridgeTest, ArgsMayBeLeftOut) {
  const auto reply = call(R"({"id":1,"module":"application","operation":"version"})");
  EXPECT_EQ(value_of(reply), Json("1.0.8"));
}

// A grant alone does not make an operation work. The separate error tells a page that the
// operation is permitted but not there, unlike the refusal for one that was never granted.
TEST_F(BridgeTest, GrantedButUnimplementedIsNotSupported) {
  EXPECT_EQ(error_of(call(request_text("paths", "resolve", Json::Object{{"path", "a"}}))),
            Json(std::string(NOT_SUPPORTED)));
  EXPECT_EQ(error_of(call(request_text("menus", "popup"))), Json(std::string(NOT_SUPPORTED)));
}

TEST_F(BridgeTest, UngrantedOrUnknownIsNotAllowed) {
  // Names match exactly, with case and spaces counting. The two pairs with an empty half guard the
  // joining of module and operation: with the dot they give "application.name." and
  // ".application.name", and neither may pass for the granted "application.name".
  const std::pair<std::string_view, std::string_view> names[] = {
      {"paths", "resolve_directory"},  // a real operation, not granted here
      {"windows", "close"},           {"engine", "stop"},       {"Application", "name"},  {"application", "NAME"},
      {"application.name", ""},       {"", "application.name"}, {"application", "name "},
  };
  for (const auto& [module, operation] : names) {
    SCOPED_TRACE(std::string(module) + "|" + std::string(operation));
    EXPECT_EQ(error_of(call(request_text(module, operation))), Json(std::string(NOT_ALLOWED)));
  }
}

// The version operation does answer under the full test grants, so the refusal here can only come
// from its missing grant.
TEST(BridgeGrants, AnImplementedOperationNeedsItsGrant) {
  AppConfig config = test_config();
  config.grants.operations = {"application.name"};
  const Bridge bridge(config, {});
  const auto reply = checked_reply(bridge.handle({LOCAL_PAGE, "main"}, request_text("application", "version")));
  EXPECT_EQ(error_of(reply), Json(std::string(NOT_ALLOWED)));
}

struct ScopeCase {
  std::string_view url;
  bool opens;
};

// The scheme matches a scope pattern in either case, but its punctuation must be complete:
// "mailto" lacks the colon and "https:/example.com" lacks a slash. Spaces and control characters
// are refused even where the pattern's star would cover them, so "tel:1\tmailto:x" fails although
// it begins with "tel:".
const ScopeCase URLS[] = {
    {"mailto:someone@example.com", true},
    {"tel:+15550100", true},
    {"http://example.com/", true},
    {"https://example.com/a?b=c#d", true},
    {"HTTPS://EXAMPLE.COM/", true},
    {"HtTp://example.com", true},
    {"MAILTO:x@example.com", true},
    {"file:///etc/passwd", false},
    {"FILE:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"data:text/html,<script>alert(1)</script>", false},
    {"/etc/passwd", false},
    {"etc/passwd", false},
    {"~/.ssh/id_rsa", false},
    {"", false},
    {"ftp://example.com/", false},
    {"mailto", false},
    {"https:/example.com", false},
    {"xhttps://example.com", false},
    {" https://example.com", false},
    {"https://example.com/a b", false},
    {"https://example.com/\n", false},
    {"https://example.com/\x7F", false},
    {"tel:1\tmailto:x", false},
};

TEST_F(BridgeTest, OpensOnlyUrlsWithinTheScope) {
  for (const auto& test : URLS) {
    SCOPED_TRACE(test.url);
    // One fixture serves the whole table, so a URL opened by an earlier case must be cleared
    // before the next one is judged.
    opened_.clear();
    const auto reply = open(std::string(test.url));
    if (test.opens) {
      EXPECT_EQ(value_of(reply), Json(nullptr));
      EXPECT_EQ(opened_, std::vector<std::string>{std::string(test.url)});
    } else {
      EXPECT_EQ(error_of(reply), Json(std::string(NOT_ALLOWED)));
      EXPECT_TRUE(opened_.empty());
    }
  }
}

TEST_F(BridgeTest, AFailedOpenIsAnError) {
  open_succeeds_ = false;
  EXPECT_EQ(error_of(open("https://example.com/")), Json("could not open the URL"));
  // One attempt and no retry.
  EXPECT_EQ(opened_.size(), 1u);
}

// The URL is within the scope, so the request gets as far as opening. A bridge without an opener
// must answer there with the same error as a failed open.
TEST(BridgeOpener, NoOpenerIsAnError) {
  const Bridge bridge(test_config(), {});
  const auto reply = checked_reply(
      bridge.handle({LOCAL_PAGE, "main"}, request_text("opener", "open_url", Json::Object{{"url", "https://x"}})));
  EXPECT_EQ(error_of(reply), Json("could not open the URL"));
}

// The request is one that the local page in the main window may make. Three cases change the page
// and the last changes the label, so each refusal comes from the sender.
TEST_F(BridgeTest, RefusedPagesNeverOpenAnything) {
  const std::string request = request_text("opener", "open_url", Json::Object{{"url", "https://example.com/"}});
  for (const auto& [page, label] : std::vector<std::pair<std::string, std::string>>{
           {ENGINE_PAGE, "main"}, {"about:blank", "main"}, {"orvane://localhost.evil/", "main"}, {LOCAL_PAGE, "x"}}) {
    EXPECT_EQ(error_of(call(request, {page, label})), Json(std::string(NOT_ALLOWED))) << page << " " << label;
  }
  EXPECT_TRUE(opened_.empty());
}

// Goes through the operations of shell_grants() rather than the test's own list, so an operation
// added there is tried here too.
TEST_F(BridgeTest, TheEnginePageIsRefusedEveryGrantedOperation) {
  test::CapturedLog log;
  for (const auto& operation : shell_grants().operations) {
    // Splits at the dot, so "paths.is_absolute" becomes module "paths" and operation
    // "is_absolute".
    const auto dot = operation.find('.');
    // Both arguments go with every operation. For open_url the extra path would give "invalid
    // arguments" on an allowed page, so the expected refusal also shows that the sender is judged
    // before the arguments.
    const std::string request = request_text(operation.substr(0, dot), operation.substr(dot + 1),
                                             Json::Object{{"url", "https://example.com/"}, {"path", "/"}});
    EXPECT_EQ(error_of(call(request, {ENGINE_PAGE, "main"})), Json(std::string(NOT_ALLOWED))) << operation;
  }
  EXPECT_TRUE(opened_.empty());
  // Refusing a page must not write to the log either.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(BridgeTest, WrongArgumentsAreRefused) {
  // Argument names and types are both strict. An unknown name is refused even beside valid ones, a
  // null suffix is not the same as leaving it out, and the elements of the join array are checked
  // one by one, so a number after a valid string still fails.
  const OperationCase cases[] = {
      {"application", "name", Json::Object{{"x", 1}}, nullptr},
      {"paths", "dirname", Json::Object{}, nullptr},
      {"paths", "dirname", Json::Object{{"path", 1}}, nullptr},
      {"paths", "dirname", Json::Object{{"path", "/a"}, {"extra", "/b"}}, nullptr},
      {"paths", "basename", Json::Object{{"path", "/a"}, {"suffix", nullptr}}, nullptr},
      {"paths", "join", Json::Object{{"paths", "a/b"}}, nullptr},
      {"paths", "join", Json::Object{{"paths", Json::Array{"a", 1}}}, nullptr},
      {"opener", "open_url", Json::Object{}, nullptr},
      {"opener", "open_url", Json::Object{{"url", Json::Array{"https://x"}}}, nullptr},
      {"opener", "open_url", Json::Object{{"url", "https://x"}, {"path", "/etc/passwd"}}, nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(to_json_text(test.args));
    EXPECT_EQ(error_of(call(request_text(test.module, test.operation, test.args))),
              Json(std::string(INVALID_ARGUMENTS)));
  }
  EXPECT_TRUE(opened_.empty());
}

// The id is the one expected in the reply, which is null where the request gives no usable id.
struct MalformedCase {
  std::string_view name;
  std::string request;
  Json id;
  std::string_view error;
};

// With depth 2 the paths argument is "[[]]". The request object and args add two levels, so 29
// gives 31 levels of nesting and 40 gives 42.
std::string nested(std::size_t depth) {
  return R"({"id":3,"module":"paths","operation":"join","args":{"paths":)" + std::string(depth, '[') +
         std::string(depth, ']') + "}}";
}

// The reply repeats the id only if the whole text parses and the id is an integer within range;
// otherwise it is null. A duplicate member or trailing garbage thus loses the id 2 that can be
// read in the text, while a wrong module or args keeps it. 9007199254740992 is 2^53, one past the
// largest accepted id. The case with 29 brackets parses and fails later, because the array's
// element is not a string. 70,000 bytes exceed 64 KiB, which is 65,536.
const MalformedCase MALFORMED_REQUESTS[] = {
    {"not JSON", "application.name", nullptr, MALFORMED},
    {"empty", "", nullptr, MALFORMED},
    {"array", R"([1,"application","name"])", nullptr, MALFORMED},
    {"number", "42", nullptr, MALFORMED},
    {"string", R"("x")", nullptr, MALFORMED},
    {"null", "null", nullptr, MALFORMED},
    {"empty object", "{}", nullptr, MALFORMED},
    {"truncated", R"({"id":1,"module":"application")", nullptr, MALFORMED},
    {"no id", R"({"module":"application","operation":"name"})", nullptr, MALFORMED},
    {"id null", R"({"id":null,"module":"application","operation":"name"})", nullptr, MALFORMED},
    {"id string", R"({"id":"1","module":"application","operation":"name"})", nullptr, MALFORMED},
    {"id fraction", R"({"id":1.5,"module":"application","operation":"name"})", nullptr, MALFORMED},
    {"id too large", R"({"id":9007199254740992,"module":"application","operation":"name"})", nullptr, MALFORMED},
    {"no module", R"({"id":2,"operation":"name"})", 2, MALFORMED},
    {"no operation", R"({"id":2,"module":"application"})", 2, MALFORMED},
    {"module number", R"({"id":2,"module":1,"operation":"name"})", 2, MALFORMED},
    {"operation null", R"({"id":2,"module":"application","operation":null})", 2, MALFORMED},
    {"args array", R"({"id":2,"module":"application","operation":"name","args":[]})", 2, MALFORMED},
    {"args string", R"({"id":2,"module":"application","operation":"name","args":"x"})", 2, MALFORMED},
    {"args null", R"({"id":2,"module":"application","operation":"name","args":null})", 2, MALFORMED},
    {"extra member", R"({"id":2,"module":"application","operation":"name","origin":"orvane://localhost"})", 2,
     MALFORMED},
    {"duplicate member", R"({"id":2,"module":"opener","module":"application","operation":"name"})", nullptr, MALFORMED},
    {"trailing garbage", R"({"id":2,"module":"application","operation":"name"}x)", nullptr, MALFORMED},
    {"invalid UTF-8", "{\"id\":2,\"module\":\"appl\xFF\",\"operation\":\"name\"}", nullptr, MALFORMED},
    {"lone surrogate", R"({"id":2,"module":"\ud800","operation":"name"})", nullptr, MALFORMED},
    {"raw control character", "{\"id\":2,\"module\":\"a\x01\",\"operation\":\"name\"}", nullptr, MALFORMED},
    {"nested too deep", nested(40), nullptr, MALFORMED},
    {"nested to the limit, then wrong arguments", nested(29), 3, INVALID_ARGUMENTS},
    {"over 64 KiB", request_text("paths", "normalize", Json::Object{{"path", std::string(70'000, 'a')}}), nullptr,
     "request too large"},
};

TEST_F(BridgeTest, MalformedRequestsGetAnErrorReply) {
  for (const auto& test : MALFORMED_REQUESTS) {
    SCOPED_TRACE(test.name);
    const auto reply = call(test.request);
    EXPECT_EQ(reply.at("id"), test.id);
    EXPECT_EQ(error_of(reply), Json(std::string(test.error)));
  }
}

// The path and the JSON around it stay under 65,536 bytes. A slash followed by plain letters is
// already normal, so it must come back unchanged and uncut.
TEST_F(BridgeTest, ALargeRequestWithinTheLimitIsServed) {
  const std::string path(60'000, 'a');
  EXPECT_EQ(value_of(call(request_text("paths", "normalize", Json::Object{{"path", "/" + path}}))), Json("/" + path));
}

TEST_F(BridgeTest, RepliesCarryTheRequestId) {
  // Zero and negative ids are valid, and 9007199254740991 is 2^53 - 1, the upper end of the range.
  // Each id is tried on a request that succeeds and on one that is refused, since both kinds of
  // reply must carry it.
  for (const std::int64_t id : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{9007199254740991}}) {
    EXPECT_EQ(call(request_text("application", "name", Json::Object{}, id)).at("id"), Json(id));
    EXPECT_EQ(call(request_text("windows", "close", Json::Object{}, id)).at("id"), Json(id));
  }
}

TEST_F(BridgeTest, RepliesNeverRepeatWhatThePageSent) {
  // Holds a control character, a quote and a backslash, which JSON has to escape. The check looks
  // for the plain letters alone, since escaping would leave them readable.
  const std::string marker = "<marker\x01\"\\>";
  // The requests fail at different points: an unknown operation, an unknown argument name and a
  // URL out of scope. Each error is one that could tempt a reply to quote the input.
  for (const std::string& request :
       {request_text(marker, marker), request_text("paths", "dirname", Json::Object{{marker, 1}}),
        request_text("opener", "open_url", Json::Object{{"url", "file:///" + marker}})}) {
    const std::string reply = bridge_.handle({LOCAL_PAGE, "main"}, request);
    EXPECT_EQ(reply.find("marker"), std::string::npos) << reply;
  }
}

// Mutated copies of valid requests: every reply must still be well formed,
// and nothing but a URL in scope may ever reach the opener.
TEST_F(BridgeTest, MutatedRequestsAlwaysGetAWellFormedReply) {
  const std::string seeds[] = {request_text("opener", "open_url", Json::Object{{"url", "https://example.com/"}}),
                               request_text("paths", "join", Json::Object{{"paths", Json::Array{"/a", "b"}}}),
                               request_text("application", "name")};
  // The fixed seed gives the same mutations on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string request = seeds[round % 3];
    // One to four bytes are replaced. An edit may hit the same place twice or write the byte
    // already there, so some requests stay valid and may rightly reach the opener.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int edit = 0; edit < edits && !request.empty(); ++edit)
      request[random() % request.size()] = static_cast<char>(random() % 256);
    // The result is dropped because the expectations inside checked_reply are the test here.
    checked_reply(bridge_.handle({LOCAL_PAGE, "main"}, request));
  }
  const std::vector<std::string> schemes = {"http", "https", "mailto", "tel"};
  for (const auto& url : opened_) {
    std::string scheme = url.substr(0, url.find(':'));
    // A mutation may turn "https" into "Https", which the scope accepts, so case is removed before
    // comparing. The cast to unsigned char is needed because std::tolower is undefined for
    // negative values, which bytes from 0x80 up can be as plain char.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(std::find(schemes.begin(), schemes.end(), scheme), schemes.end()) << url;
    EXPECT_EQ(url.find_first_of(" \t\r\n"), std::string::npos) << url;
  }
}

}  // namespace
}  // namespace orvane::desktop::bridge
