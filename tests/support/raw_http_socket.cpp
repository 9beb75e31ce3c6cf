/*
 * Opens listening TCP sockets on loopback and moves raw bytes over connections, looping because a
 * stream socket may deliver or take less than asked for. HTTP is parsed no further than the blank
 * line that ends the head, and closing the sockets is left to the callers.
 */
#include "raw_http_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

#include "platform/descriptors.h"

namespace corvane::testing {

LoopbackListener listen_on_loopback(std::string_view owner) {
    LoopbackListener listener{.socket = platform::socket_closed_on_exec(AF_INET, SOCK_STREAM).release()};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still zero, so bind picks a free one; getsockname then writes it
    // back into the same structure.
    if (::bind(listener.socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener.socket, 8) != 0 ||
        ::getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error(std::string(owner) + ": cannot listen on loopback");
    }
    listener.port = ntohs(address.sin_port);
    return listener;
}

std::optional<RequestHead> read_request_head(int connection) {
    std::string received;
    char buffer[64 * 1024];
    std::size_t head_end;
    // The whole buffer is searched each time, so a terminator split across two reads is still
    // found.
    while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return std::nullopt;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    // Skips the four terminator bytes: "GET / HTTP/1.1\r\n\r\n{}" yields the head "GET / HTTP/1.1"
    // and the body start "{}".
    return RequestHead{received.substr(0, head_end), received.substr(head_end + 4)};
}

bool send_all(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = platform::send_without_sigpipe(connection, bytes.data(), bytes.size(), 0);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace corvane::testing
