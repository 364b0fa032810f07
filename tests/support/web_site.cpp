#include "support/web_site.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace orvane::test {
namespace {

// The request head, read until its blank line (or 2 s of silence).
std::string read_head(int connection) {
  std::string head;
  char buffer[4096];
  pollfd entry{.fd = connection, .events = POLLIN, .revents = 0};
  while (head.find("\r\n\r\n") == std::string::npos && ::poll(&entry, 1, 2000) > 0) {
    const auto got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return head;
}

// The target of "GET /path HTTP/1.1"; empty for anything else.
std::string target_of(const std::string& head) {
  const auto first = head.find(' ');
  const auto second = head.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos) return {};
  return head.substr(first + 1, second - first - 1);
}

void send_all(int connection, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const auto wrote = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
}

int listen_on(const std::string& address, std::uint16_t& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;  // a fixed port may still have connections in TIME_WAIT
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in where{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {}, .sin_zero = {}};
  if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(listener, 16) != 0) {
    ::close(listener);
    throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
  }
  socklen_t length = sizeof where;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
  port = ntohs(where.sin_port);
  return listener;
}

}  // namespace

std::string http_reply(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string html_page(const std::string& body) {
  return http_reply("200 OK", "Content-Type: text/html; charset=utf-8\r\n",
                    "<!doctype html><html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>");
}

std::string redirect_to(const std::string& location) {
  return http_reply("302 Found", "Location: " + location + "\r\n", "");
}

std::string attachment(const std::string& file_name, const std::string& body) {
  return http_reply("200 OK",
                    "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=\"" + file_name + "\"\r\n",
                    body);
}

WebSite::WebSite(std::map<std::string, std::string> replies, const std::string& address, std::uint16_t port)
    : replies_(std::move(replies)),
      address_(address),
      port_(port),
      listener_(listen_on(address, port_)),
      acceptor_([this] { serve(); }) {}

WebSite::~WebSite() {
  ::shutdown(listener_, SHUT_RDWR);  // wakes the accept below
  acceptor_.join();
  ::close(listener_);
  for (auto& worker : workers_) worker.join();  // each within its read's time limit
}

std::string WebSite::url(const std::string& path) const {
  return "http://" + address_ + ":" + std::to_string(port_) + path;
}

std::vector<std::string> WebSite::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void WebSite::serve() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    // A connection of its own each: a web view may hold one open unused while it asks on another.
    workers_.emplace_back([this, connection] {
      answer(connection);
      ::close(connection);
    });
  }
}

void WebSite::answer(int connection) {
  const std::string head = read_head(connection);
  if (head.empty()) return;  // a connection opened ahead of need, and never used
  const std::string target = target_of(head);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(target);
  }
  const auto reply = replies_.find(target);
  send_all(connection, reply != replies_.end() ? reply->second : http_reply("404 Not Found", "", ""));
}

}  // namespace orvane::test
