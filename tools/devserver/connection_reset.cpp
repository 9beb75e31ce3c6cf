#include "connection_reset.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

namespace corvane::devserver {
namespace {

std::optional<int> port_of(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return std::nullopt;
}

bool has_ports(int descriptor, int local_port, int remote_port) {
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t local_size = sizeof local;
    socklen_t remote_size = sizeof remote;
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) return false;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&remote), &remote_size) != 0) return false;
    return port_of(local) == local_port && port_of(remote) == remote_port;
}

// The server library hands a handler no socket: the request's socket is the
// one of this process with the request's two ports. Its descriptor stays
// open while the request is handled, on the handler's own thread.
std::optional<int> socket_of(const httplib::Request& request) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/fd", error)) {
        const std::string name = entry.path().filename().string();
        int descriptor = -1;
        const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), descriptor);
        if (failure != std::errc() || end != name.data() + name.size()) continue;
        if (has_ports(descriptor, request.local_port, request.remote_port)) return descriptor;
    }
    return std::nullopt;
}

}  // namespace

bool reset_connection(const httplib::Request& request) {
    const std::optional<int> descriptor = socket_of(request);
    if (!descriptor) return false;
    const int placeholder = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (placeholder < 0) return false;
    // With a zero linger time, closing sends a reset at once. dup2 closes the
    // socket and leaves its number on /dev/null, so that the library, which
    // still holds the number and closes it later, neither writes to another
    // connection nor closes a descriptor someone else was given meanwhile.
    const linger reset_on_close{.l_onoff = 1, .l_linger = 0};
    const bool reset = setsockopt(*descriptor, SOL_SOCKET, SO_LINGER, &reset_on_close, sizeof reset_on_close) == 0 &&
                       dup2(placeholder, *descriptor) >= 0;
    close(placeholder);
    return reset;
}

}  // namespace corvane::devserver
