// The relay's envelopes: what the application takes from a page, and what it sends back.
#include "desktop/win32/page_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop/bridge/json.h"

namespace orvane::desktop::win32 {
namespace {

// Table test: an expected value is compared as a whole request, and nothing means that the message
// must be refused outright, not read in part.
TEST(PageRequest, OnlyTheRelaysEnvelopeIsRead) {
  struct Case {
    const char* name;
    std::string message;
    std::optional<PageRequest> expected;
  };
  // In this raw string the backslashes are real characters, so the text is already escaped for use
  // inside a JSON string. The first case expects it back without them, which shows that the reader
  // undoes one layer of escaping and leaves the request otherwise unread.
  const std::string request = R"({\"id\":1,\"module\":\"app\",\"operation\":\"name\"})";
  // Most rows break one thing in an otherwise good envelope, so a failing name points at the rule
  // concerned. The long document has 65 letters.
  const Case cases[] = {
      {"envelope", R"({"document":"ab12","ticket":3,"request":")" + request + R"("})",
       PageRequest{"ab12", 3, R"({"id":1,"module":"app","operation":"name"})"}},
      {"members in any order", R"({"request":"x","ticket":1,"document":"d"})", PageRequest{"d", 1, "x"}},
      {"extra member", R"({"document":"d","ticket":1,"request":"x","page":"orvane://localhost/"})", std::nullopt},
      {"missing ticket", R"({"document":"d","request":"x"})", std::nullopt},
      {"ticket zero", R"({"document":"d","ticket":0,"request":"x"})", std::nullopt},
      {"ticket fraction", R"({"document":"d","ticket":1.5,"request":"x"})", std::nullopt},
      {"ticket as text", R"({"document":"d","ticket":"1","request":"x"})", std::nullopt},
      {"request as object", R"({"document":"d","ticket":1,"request":{"id":1}})", std::nullopt},
      {"empty document", R"({"document":"","ticket":1,"request":"x"})", std::nullopt},
      {"document too long", R"({"document":")" + std::string(65, 'a') + R"(","ticket":1,"request":"x"})", std::nullopt},
      {"not an object", R"(["d",1,"x"])", std::nullopt},
      {"not JSON", "hello", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_page_request(c.message), c.expected) << c.name;
}

TEST(PageRequest, AMessageTooLargeForAnyRequestTheBridgeTakesIsDropped) {
  // The filler alone is 2 * 65536 + 256 = 131328 bytes and must be dropped, while a request of
  // 65536 bytes must still pass with its envelope around it. The reader's limit has to lie between
  // the two.
  const std::string filler(2 * 64 * 1024 + 256, 'a');
  EXPECT_FALSE(read_page_request(R"({"document":"d","ticket":1,"request":")" + filler + R"("})"));
  const std::string largest_request(64 * 1024, 'a');
  EXPECT_TRUE(read_page_request(R"({"document":"d","ticket":1,"request":")" + largest_request + R"("})"));
}

TEST(PageReply, CarriesTheDocumentTicketAndReplyText) {
  const std::string reply = page_reply({"ab12", 3, "ignored"}, R"({"id":1,"ok":false,"error":"not allowed"})");
  const auto parsed = bridge::parse_json(reply, 2);
  ASSERT_TRUE(parsed && parsed->as_object());
  const auto& members = *parsed->as_object();
  // Exactly three members shows that the request text, "ignored" here, is not sent back.
  EXPECT_EQ(members.size(), 3u);
  EXPECT_EQ(*members.at("document").as_string(), "ab12");
  EXPECT_EQ(members.at("ticket").as_safe_integer(), 3);
  // The reply is carried as a string and not as a nested object, so its text must come back byte
  // for byte.
  EXPECT_EQ(*members.at("reply").as_string(), R"({"id":1,"ok":false,"error":"not allowed"})");
}

}  // namespace
}  // namespace orvane::desktop::win32
