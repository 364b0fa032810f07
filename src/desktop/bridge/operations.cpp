/*
 * Maps operation names to handlers and runs the one a request asks for. carry_out looks the name
 * up in OPERATIONS; the handler checks the arguments strictly, refusing missing, mistyped and
 * extra ones, and then answers through value() or failure(). Small templates adapt plain functions
 * to the common Handler signature. Whether the page may use the operation at all is decided by the
 * caller beforehand; only the URL scope is checked here.
 */
#include "desktop/bridge/operations.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "desktop/bridge/posix_paths.h"
#include "desktop/bridge/url_scope.h"

namespace orvane::desktop::bridge {
namespace {

using Handler = Outcome (*)(const Json::Object& args, const OperationContext& context);

struct Operation {
  std::string_view name;
  Handler handler;
};

Outcome value(Json result) { return {std::move(result), {}}; }
// The Outcome keeps only a view of the text, so `error` must outlive it; the constants of
// operations.h do.
Outcome failure(std::string_view error) { return {std::nullopt, error}; }

// Checks only for unexpected names; a missing one passes, so handlers test for required arguments
// themselves.
bool has_only(const Json::Object& args, std::initializer_list<std::string_view> names) {
  return std::all_of(args.begin(), args.end(), [names](const auto& member) {
    return std::find(names.begin(), names.end(), member.first) != names.end();
  });
}

// The string argument `name`, or null when it is missing or not a string.
const std::string* string_arg(const Json::Object& args, std::string_view name) {
  const auto found = args.find(name);
  // The pointer leads into `args` and is valid only as long as that object is.
  return found == args.end() ? nullptr : found->second.as_string();
}

// One item that is not a string refuses the whole list, while an empty array gives an empty list,
// which counts as present.
std::optional<std::vector<std::string>> string_list_arg(const Json::Object& args, std::string_view name) {
  const auto found = args.find(name);
  const Json::Array* items = found == args.end() ? nullptr : found->second.as_array();
  if (!items) return std::nullopt;
  std::vector<std::string> strings;
  for (const auto& item : *items) {
    if (!item.as_string()) return std::nullopt;
    strings.push_back(*item.as_string());
  }
  return strings;
}

// An operation that takes no arguments and answers `read(context)`.
template <Json (*read)(const OperationContext&)>
Outcome no_args(const Json::Object& args, const OperationContext& context) {
  if (!args.empty()) return failure(INVALID_ARGUMENTS);
  return value(read(context));
}

Json product_name(const OperationContext& context) { return context.config.identity.product_name; }
Json version(const OperationContext& context) { return context.config.identity.version; }
Json identifier(const OperationContext& context) { return context.config.identity.identifier; }
Json facility_version(const OperationContext& context) { return context.services.facility_version; }
// The answer to "application.supports_multiple_windows", hence false.
Json single_window(const OperationContext&) { return false; }

// A paths operation on the one string argument "path".
template <Json (*compute)(std::string_view)>
Outcome on_path(const Json::Object& args, const OperationContext&) {
  const std::string* path = string_arg(args, "path");
  if (!path || !has_only(args, {"path"})) return failure(INVALID_ARGUMENTS);
  return value(compute(*path));
}

// These wrappers give the path functions the one signature that on_path takes as a template
// argument, turning each result into Json.
Json dirname(std::string_view path) { return posix_paths::dirname(path); }
Json extname(std::string_view path) { return posix_paths::extname(path); }
Json is_absolute(std::string_view path) { return posix_paths::is_absolute(path); }
Json normalize(std::string_view path) { return posix_paths::normalize(path); }

// {"path": "...", "suffix": "..." (optional)}
Outcome basename(const Json::Object& args, const OperationContext&) {
  const std::string* path = string_arg(args, "path");
  const std::string* suffix = string_arg(args, "suffix");
  // string_arg gives null both for a missing suffix and for one of the wrong type; contains tells
  // them apart, so {"path":"a.txt","suffix":5} is refused and {"path":"a.txt"} is not.
  const bool suffix_ok = suffix || !args.contains("suffix");
  if (!path || !suffix_ok || !has_only(args, {"path", "suffix"})) return failure(INVALID_ARGUMENTS);
  return value(posix_paths::basename(*path, suffix ? std::string_view(*suffix) : std::string_view()));
}

// {"paths": ["...", ...]}
Outcome join(const Json::Object& args, const OperationContext&) {
  const auto parts = string_list_arg(args, "paths");
  if (!parts || !has_only(args, {"paths"})) return failure(INVALID_ARGUMENTS);
  return value(posix_paths::join(*parts));
}

// {"url": "..."}: only a URL within the granted scope reaches the system's handler.
Outcome open_url(const Json::Object& args, const OperationContext& context) {
  const std::string* url = string_arg(args, "url");
  if (!url || !has_only(args, {"url"})) return failure(INVALID_ARGUMENTS);
  // Must come before the call below, which hands the URL to the system.
  if (!is_in_url_scope(*url, context.config.grants.url_scope)) return failure(NOT_ALLOWED);
  // Calling an empty std::function would throw, so an unset service is reported as a failed open.
  if (!context.services.open_url || !context.services.open_url(*url)) return failure(OPEN_FAILED);
  // A JSON null is still a value: the caller sees success, unlike the empty optional that
  // failure() gives.
  return value(nullptr);
}

// The names must match the granted operation strings exactly, as "module.operation". Adding an
// entry does not open it to pages until it is also granted.
constexpr Operation OPERATIONS[] = {
    {"application.name", no_args<product_name>},
    {"application.version", no_args<version>},
    {"application.identifier", no_args<identifier>},
    {"application.facility_version", no_args<facility_version>},
    {"application.supports_multiple_windows", no_args<single_window>},
    {"paths.basename", basename},
    {"paths.dirname", on_path<dirname>},
    {"paths.extname", on_path<extname>},
    {"paths.is_absolute", on_path<is_absolute>},
    {"paths.join", join},
    {"paths.normalize", on_path<normalize>},
    {"opener.open_url", open_url},
};

}  // namespace

Outcome carry_out(std::string_view name, const Json::Object& args, const OperationContext& context) {
  for (const auto& operation : OPERATIONS)
    if (operation.name == name) return operation.handler(args, context);
  // Reached when an operation was granted but has no entry in the table.
  return failure(NOT_SUPPORTED);
}

}  // namespace orvane::desktop::bridge
