#include "desktop/bridge/bridge.h"

#include "desktop/bridge/json.h"
#include "desktop/bridge/operations.h"

namespace orvane::desktop::bridge {
namespace {

// Requests name an operation and carry a URL or a few paths. The bounds keep a
// hostile page from making each call cost megabytes of copies (size) or from
// exhausting the stack of the recursive parser (depth).
constexpr std::size_t MAX_REQUEST_BYTES = 64 * 1024;
constexpr int MAX_NESTING_DEPTH = 32;

constexpr std::string_view MALFORMED = "malformed request";
constexpr std::string_view TOO_LARGE = "request too large";

// What a well-formed request asks for.
struct Envelope {
  std::string operation;  // "module.operation"
  Json::Object args;
};

std::string reply(const Json& id, bool ok, std::string_view key, Json content) {
  return to_json_text(Json::Object{{"id", id}, {"ok", ok}, {std::string(key), std::move(content)}});
}

std::string error_reply(const Json& id, std::string_view error) {
  return reply(id, false, "error", std::string(error));
}

// The request's id when it is an integer, else null.
Json request_id(const Json::Object& request) {
  const auto found = request.find("id");
  if (found == request.end() || !found->second.as_safe_integer()) return nullptr;
  return found->second;
}

std::optional<Envelope> read_envelope(const Json::Object& request) {
  const auto module = request.find("module");
  const auto operation = request.find("operation");
  const auto args = request.find("args");
  const bool has_args = args != request.end();
  if (module == request.end() || operation == request.end() || !module->second.as_string() ||
      !operation->second.as_string() || (has_args && !args->second.as_object()) ||
      request.size() != (has_args ? 4u : 3u))
    return std::nullopt;
  return Envelope{*module->second.as_string() + "." + *operation->second.as_string(),
                  has_args ? *args->second.as_object() : Json::Object{}};
}

}  // namespace

Bridge::Bridge(const AppConfig& config, Services services)
    : config_(config),
      services_(std::move(services)),
      local_origin_(parse_origin(config.local_content.scheme + "://localhost")),
      granted_(config.grants.operations.begin(), config.grants.operations.end()) {}

std::string Bridge::handle(const Sender& sender, std::string_view request) const {
  try {
    return decide(sender, request);
  } catch (...) {
    // Only running out of memory gets here; the page still gets an answer.
    return R"({"error":"internal error","id":null,"ok":false})";
  }
}

std::string Bridge::decide(const Sender& sender, std::string_view request) const {
  if (request.size() > MAX_REQUEST_BYTES) return error_reply(nullptr, TOO_LARGE);
  const auto document = parse_json(request, MAX_NESTING_DEPTH);
  const Json::Object* members = document ? document->as_object() : nullptr;
  if (!members) return error_reply(nullptr, MALFORMED);
  const Json id = request_id(*members);
  const auto envelope = read_envelope(*members);
  if (id.is_null() || !envelope) return error_reply(id, MALFORMED);
  if (!is_allowed(sender, envelope->operation)) return error_reply(id, NOT_ALLOWED);
  const Outcome outcome = carry_out(envelope->operation, envelope->args, {config_, services_});
  if (!outcome.value) return error_reply(id, outcome.error);
  return reply(id, true, "value", *outcome.value);
}

bool Bridge::is_allowed(const Sender& sender, std::string_view operation) const {
  const auto origin = parse_origin(sender.page_url);
  return local_origin_ && origin == local_origin_ && !sender.window_label.empty() &&
         sender.window_label == config_.grants.window_label && granted_.contains(operation);
}

}  // namespace orvane::desktop::bridge
