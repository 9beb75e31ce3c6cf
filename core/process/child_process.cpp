/*
 * Runs a child process with its three standard streams connected to this one and collects what it
 * writes. run_process makes the channels, spawn starts the child on their child ends, exchange
 * moves the bytes until the parent ends are closed, and waitpid then fetches the exit status. An
 * error on the way returns early, and the channels close their descriptors as they go out of
 * scope.
 */
#include "process/child_process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "errors/last_error.h"
#include "files/unique_fd.h"
#include "platform/descriptors.h"

extern char** environ;

namespace corvane {
namespace {

struct Channel {
    UniqueFd parent_end;
    UniqueFd child_end;
};

// The first descriptor of a pipe is its read end, so the parent keeps that one and the child gets
// the write end.
std::expected<Channel, std::error_code> output_channel() {
    auto pipe = platform::pipe_closed_on_exec();
    if (!pipe) return std::unexpected(pipe.error());
    return Channel{std::move(pipe->first), std::move(pipe->second)};
}

// A socket rather than a pipe for standard input: writing to a child that has
// already exited must fail with EPIPE instead of raising SIGPIPE in the whole
// process, and only a socket can ask for that.
std::expected<Channel, std::error_code> input_channel() {
    auto sockets = platform::socket_pair_closed_on_exec();
    if (!sockets) return std::unexpected(sockets.error());
    return Channel{std::move(sockets->first), std::move(sockets->second)};
}

std::expected<pid_t, std::error_code> spawn(const std::string& program, const std::vector<std::string>& arguments,
                                            const Channel& in, const Channel& out, const Channel& err) {
    // The argument strings must be writable, so they are copied. Pointers are taken only once
    // argv_storage has its final size, as growing it could move the strings.
    std::vector<std::string> argv_storage{program};
    argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    // The posix_spawn family returns its error number instead of setting errno, so the error is
    // built from the result and not from last_error().
    if (const int failed = posix_spawn_file_actions_init(&actions); failed != 0) {
        return std::unexpected(std::error_code(failed, std::generic_category()));
    }
    // The copies that dup2 makes do not inherit close-on-exec, so the child keeps its standard
    // streams while the channel descriptors they came from close at exec.
    posix_spawn_file_actions_adddup2(&actions, in.child_end.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.child_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.child_end.get(), STDERR_FILENO);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return std::unexpected(std::error_code(failed, std::generic_category()));
    return pid;
}

// Feeds the input and drains both outputs together, so that a child that
// writes a lot before reading cannot block on us while we block on it.
void exchange(Channel& in, Channel& out, Channel& err, std::string_view input, ProcessOutcome& outcome) {
    std::size_t written = 0;
    if (input.empty()) in.parent_end.reset();
    std::array<char, 4096> buffer{};
    // One read for each report from poll, so a busy stream cannot starve the others. End of file,
    // or an error other than EINTR, closes the descriptor, which is what lets the loop below end.
    const auto drain = [&buffer](UniqueFd& fd, std::string& into) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n > 0) {
            into.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            fd.reset();
        }
    };
    while (in.parent_end || out.parent_end || err.parent_end) {
        // This relies on a reset UniqueFd giving a negative descriptor: poll skips those and
        // leaves their revents at 0, so each stream keeps its place in the array while ends close
        // one by one.
        std::array<pollfd, 3> polled{{{in.parent_end.get(), POLLOUT, 0},
                                      {out.parent_end.get(), POLLIN, 0},
                                      {err.parent_end.get(), POLLIN, 0}}};
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Any event counts, not just POLLOUT: when the child has closed its input, poll reports a
        // hang-up or error, and the failing send then closes our end.
        if (polled[0].revents != 0) {
            // MSG_DONTWAIT makes send take only what fits. If 4,000 of 10,000 bytes are taken, the
            // next round offers the remaining 6,000.
            const ssize_t sent = platform::send_without_sigpipe(in.parent_end.get(), input.data() + written,
                                                                input.size() - written, MSG_DONTWAIT);
            if (sent > 0) written += static_cast<std::size_t>(sent);
            const bool retry = sent < 0 && (errno == EAGAIN || errno == EINTR);
            // Closing after the last byte is how the child sees the end of its input. A child that
            // stops reading early is no error here: its output is still drained.
            if (written == input.size() || (sent < 0 && !retry)) in.parent_end.reset();
        }
        if (polled[1].revents != 0) drain(out.parent_end, outcome.out);
        if (polled[2].revents != 0) drain(err.parent_end, outcome.err);
    }
}

}  // namespace

std::expected<ProcessOutcome, std::error_code> run_process(const std::string& program,
                                                           const std::vector<std::string>& arguments,
                                                           std::string_view input) {
    auto in = input_channel();
    if (!in) return std::unexpected(in.error());
    auto out = output_channel();
    if (!out) return std::unexpected(out.error());
    auto err = output_channel();
    if (!err) return std::unexpected(err.error());

    const auto pid = spawn(program, arguments, *in, *out, *err);
    if (!pid) return std::unexpected(pid.error());
    // While the parent still held these write ends, the outputs would never reach end of file and
    // exchange would not return.
    in->child_end.reset();
    out->child_end.reset();
    err->child_end.reset();

    ProcessOutcome outcome;
    exchange(*in, *out, *err, input, outcome);

    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(last_error());
    }
    outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace corvane
