#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::testing {

// The plumbing of the test servers that speak HTTP over bare sockets, so
// that they can send exactly the bytes (and the faults) a test needs.

struct LoopbackListener {
    int socket = -1;
    int port = 0;
};

// A socket listening on 127.0.0.1 at a port the system picked. Throws,
// naming `owner`, when it cannot listen.
LoopbackListener listen_on_loopback(std::string_view owner);

struct RequestHead {
    std::string head;        // request line and header lines, up to the blank line
    std::string body_start;  // body bytes that arrived along with the head
};

// Nothing when the client closed before the head was complete.
std::optional<RequestHead> read_request_head(int connection);

// False when the peer stopped taking bytes.
bool send_all(int connection, std::string_view bytes);

}  // namespace corvane::testing
