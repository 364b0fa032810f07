// The operations this application carries out for pages, once a request is allowed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/app_config.h"
#include "desktop/bridge/bridge.h"
#include "desktop/bridge/json.h"

namespace orvane::desktop::bridge {

// The words of error replies; none repeats what the page sent.
inline constexpr std::string_view NOT_ALLOWED = "not allowed";
inline constexpr std::string_view NOT_SUPPORTED = "not supported by this application";
inline constexpr std::string_view INVALID_ARGUMENTS = "invalid arguments";
inline constexpr std::string_view OPEN_FAILED = "could not open the URL";

// What an operation may read and use.
struct OperationContext {
  const AppConfig& config;
  const Services& services;
};

// The value of an operation, or the reason it gave none.
struct Outcome {
  std::optional<Json> value;
  std::string_view error;
};

// Carries out the operation named "module.operation" with `args`; NOT_SUPPORTED
// for a name this application does not implement.
Outcome carry_out(std::string_view name, const Json::Object& args, const OperationContext& context);

}  // namespace orvane::desktop::bridge
