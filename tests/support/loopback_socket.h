// The OS's socket calls behind LoopbackServer, one implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/loopback_server.h"

namespace orvane::test::loopback_socket {

// A listening socket on `family`'s loopback address at `port` (0: an
// ephemeral one, written back to `port`); throws when it cannot listen.
Socket listen_on(LoopbackFamily family, std::uint16_t& port);

// The next connection, or nothing once the listener was woken.
std::optional<Socket> accept_next(Socket listener);

// Makes a blocked accept_next on `listener` return nothing.
void wake_acceptor(Socket listener);

// Releases what wake_acceptor left of `listener`.
void release_listener(Socket listener);

// True when `socket` has data (or an end) to read within `milliseconds`.
bool readable_within(Socket socket, int milliseconds);

// One receive: the bytes read, 0 at the peer's end, below 0 on an error.
std::ptrdiff_t receive(Socket socket, char* buffer, std::size_t size);

// One send, raising no signal: the bytes sent, 0 or below on an error.
std::ptrdiff_t send_some(Socket socket, std::string_view data);

// Shuts both directions of `socket` down, keeping it open.
void shut_down(Socket socket);

void close(Socket socket);

}  // namespace orvane::test::loopback_socket
