// A small HTTP site on a loopback address, for web views to load: a fixed
// reply for each path, and a record of the requests it received.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

// A whole HTTP/1.1 reply that closes the connection.
std::string http_reply(const std::string& status, const std::string& headers, const std::string& body);
// An HTML page.
std::string html_page(const std::string& body);
// A "302 Found" to `location`.
std::string redirect_to(const std::string& location);
// A file the server asks the browser to save as `file_name`.
std::string attachment(const std::string& file_name, const std::string& body);

class WebSite {
 public:
  // Serves `replies` (path with query, such as "/page?x=1", to reply) on
  // `address`:`port` (0: an ephemeral port); any other path gets a 404.
  // Throws when it cannot listen.
  explicit WebSite(std::map<std::string, std::string> replies, const std::string& address = "127.0.0.1",
                   std::uint16_t port = 0);
  ~WebSite();
  WebSite(const WebSite&) = delete;
  WebSite& operator=(const WebSite&) = delete;

  // "http://ADDRESS:PORT" followed by `path`.
  std::string url(const std::string& path) const;
  // The request targets received so far ("/leak?token=SECRET"), in order.
  std::vector<std::string> requests() const;

 private:
  void serve();
  void answer(int connection);

  const std::map<std::string, std::string> replies_;
  const std::string address_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;  // acceptor thread only, until it has ended
  std::thread acceptor_;
};

}  // namespace orvane::test
