// The outcome of a request to the desktop: success, or an error in words.
#pragma once

#include <string>
#include <utility>

namespace orvane::desktop {

class Status {
 public:
  static Status success() { return Status(); }
  static Status failure(std::string error) { return Status(std::move(error)); }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  Status() = default;
  explicit Status(std::string error) : error_(error.empty() ? "unknown error" : std::move(error)) {}
  std::string error_;
};

}  // namespace orvane::desktop
