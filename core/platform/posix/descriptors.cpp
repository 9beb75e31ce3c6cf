// Systems without pipe2, accept4 or SOCK_CLOEXEC (macOS among them) mark a
// descriptor close-on-exec right after creating it. A child started by another
// thread in between can still inherit it: a window the single Linux calls do
// not have.
#include "platform/descriptors.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "errors/last_error.h"

namespace corvane::platform {
namespace {

UniqueFd closed_on_exec(int fd) {
    UniqueFd owned(fd);
    if (owned && ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) owned.reset();
    return owned;
}

// Where send() has no per-call flag for it, the socket itself is told.
UniqueFd without_sigpipe(UniqueFd socket) {
#if !defined(MSG_NOSIGNAL) && defined(SO_NOSIGPIPE)
    const int on = 1;
    if (socket && ::setsockopt(socket.get(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) socket.reset();
#endif
    return socket;
}

std::expected<DescriptorPair, std::error_code> pair_of(const std::array<int, 2>& fds) {
    DescriptorPair pair{without_sigpipe(closed_on_exec(fds[0])), without_sigpipe(closed_on_exec(fds[1]))};
    if (!pair.first || !pair.second) return std::unexpected(last_error());
    return pair;
}

}  // namespace

std::expected<DescriptorPair, std::error_code> pipe_closed_on_exec() {
    std::array<int, 2> fds{};
    if (::pipe(fds.data()) != 0) return std::unexpected(last_error());
    DescriptorPair pair{closed_on_exec(fds[0]), closed_on_exec(fds[1])};
    if (!pair.first || !pair.second) return std::unexpected(last_error());
    return pair;
}

std::expected<DescriptorPair, std::error_code> socket_pair_closed_on_exec() {
    std::array<int, 2> fds{};
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()) != 0) return std::unexpected(last_error());
    return pair_of(fds);
}

UniqueFd socket_closed_on_exec(int domain, int type) {
    return without_sigpipe(closed_on_exec(::socket(domain, type, 0)));
}

UniqueFd accept_closed_on_exec(int listener) {
    return without_sigpipe(closed_on_exec(::accept(listener, nullptr, nullptr)));
}

ssize_t send_without_sigpipe(int socket, const void* data, std::size_t size, int flags) {
#ifdef MSG_NOSIGNAL
    flags |= MSG_NOSIGNAL;
#endif
    return ::send(socket, data, size, flags);
}

}  // namespace corvane::platform
