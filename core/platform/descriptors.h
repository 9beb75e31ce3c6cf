#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <system_error>

#include "files/unique_fd.h"

namespace corvane::platform {

// Descriptor calls whose close-on-exec and no-SIGPIPE forms differ between
// systems. Every descriptor made here is closed on exec, so a child process
// started by another thread does not inherit it (an inherited write end keeps
// a reader from ever seeing the end of a pipe).

struct DescriptorPair {
    UniqueFd first;   // a pipe's read end
    UniqueFd second;  // a pipe's write end
};

std::expected<DescriptorPair, std::error_code> pipe_closed_on_exec();

// A connected pair of local stream sockets.
std::expected<DescriptorPair, std::error_code> socket_pair_closed_on_exec();

// A new socket; invalid (and errno set) on failure.
UniqueFd socket_closed_on_exec(int domain, int type);

// The next connection on a listening socket; invalid (and errno set) on failure.
UniqueFd accept_closed_on_exec(int listener);

// send() that fails with EPIPE on a peer that has gone, instead of raising
// SIGPIPE in the whole process.
ssize_t send_without_sigpipe(int socket, const void* data, std::size_t size, int flags);

}  // namespace corvane::platform
