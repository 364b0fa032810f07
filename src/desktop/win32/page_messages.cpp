#include "desktop/win32/page_messages.h"

#include "desktop/bridge/json.h"

namespace orvane::desktop::win32 {
namespace {

using bridge::Json;

// The bridge takes requests of up to 64 KiB; the envelope adds its members
// and may escape every character of the request, doubling it at most.
constexpr size_t MAX_MESSAGE_BYTES = 2 * 64 * 1024 + 256;
constexpr size_t MAX_DOCUMENT_CHARS = 64;
// The envelope is flat: the request inside it is a string.
constexpr int ENVELOPE_DEPTH = 1;

const std::string* string_member(const Json::Object& members, std::string_view name) {
  const auto found = members.find(name);
  return found == members.end() ? nullptr : found->second.as_string();
}

std::optional<std::int64_t> ticket_member(const Json::Object& members) {
  const auto found = members.find("ticket");
  if (found == members.end()) return std::nullopt;
  const auto ticket = found->second.as_safe_integer();
  return ticket && *ticket >= 1 ? ticket : std::nullopt;
}

}  // namespace

std::optional<PageRequest> read_page_request(std::string_view message) {
  if (message.size() > MAX_MESSAGE_BYTES) return std::nullopt;
  const auto document = bridge::parse_json(message, ENVELOPE_DEPTH);
  const Json::Object* members = document ? document->as_object() : nullptr;
  if (members == nullptr || members->size() != 3) return std::nullopt;
  const std::string* id = string_member(*members, "document");
  const std::string* request = string_member(*members, "request");
  const auto ticket = ticket_member(*members);
  if (id == nullptr || id->empty() || id->size() > MAX_DOCUMENT_CHARS || request == nullptr || !ticket)
    return std::nullopt;
  return PageRequest{*id, *ticket, *request};
}

std::string page_reply(const PageRequest& asked, const std::string& reply) {
  return bridge::to_json_text(Json::Object{{"document", asked.document}, {"ticket", asked.ticket}, {"reply", reply}});
}

}  // namespace orvane::desktop::win32
