// Linux makes a descriptor close-on-exec in the same call that creates it.
#include "platform/descriptors.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "errors/last_error.h"

namespace corvane::platform {

std::expected<DescriptorPair, std::error_code> pipe_closed_on_exec() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) return std::unexpected(last_error());
    // pipe2 stores the read end first, which matches the order of DescriptorPair.
    return DescriptorPair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::expected<DescriptorPair, std::error_code> socket_pair_closed_on_exec() {
    std::array<int, 2> fds{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds.data()) != 0) return std::unexpected(last_error());
    // Unlike a pipe's ends, both sockets can read and write, so either may serve as first.
    return DescriptorPair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The flag travels inside the type argument; protocol 0 picks the default for that type.
UniqueFd socket_closed_on_exec(int domain, int type) { return UniqueFd(::socket(domain, type | SOCK_CLOEXEC, 0)); }

// The flag is needed here as well, because an accepted socket does not inherit close-on-exec from
// its listener.
UniqueFd accept_closed_on_exec(int listener) { return UniqueFd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)); }

ssize_t send_without_sigpipe(int socket, const void* data, std::size_t size, int flags) {
    // Suppresses the signal for this call alone, leaving the process's signal handling untouched.
    return ::send(socket, data, size, flags | MSG_NOSIGNAL);
}

}  // namespace corvane::platform
