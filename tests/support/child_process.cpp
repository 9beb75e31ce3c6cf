/*
 * Runs a program with its three standard streams on pipes and collects what it wrote and how it
 * ended. One thread feeds the input and another reads standard error while the caller reads
 * standard output, so a full pipe on one stream does not hold up the others. The child is waited
 * for after both outputs have ended.
 */
#include "child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <thread>

#include "spawn_arguments.h"

namespace corvane::testing {
namespace {

std::string read_all(int fd) {
    std::string data;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        data.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

}  // namespace

ChildOutcome run_child(const std::string& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment, const std::string& input) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // File actions run in the order they were added, so the pipe ends are closed after being
    // duplicated. If the child kept its copy of in[1], its standard input would never reach the
    // end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);

    const SpawnArguments spawn_arguments(program, arguments, environment);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, spawn_arguments.argv(),
                                    spawn_arguments.envp());
    // The parent then gives up the child's ends too: while it held out[1] or err[1] open, read_all
    // would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        for (int fd : {in[1], out[0], err[0]}) ::close(fd);
        throw std::runtime_error("cannot start " + program);
    }

    // A write may take just part of the input, hence the running offset. Closing the pipe
    // afterwards is what tells the child that its input has ended.
    std::thread feeder([fd = in[1], &input] {
        std::size_t written = 0;
        while (written < input.size()) {
            const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    ChildOutcome outcome;
    // This thread fills err and the caller fills out, so they share outcome without a lock; the
    // join comes before outcome is returned.
    std::thread err_reader([&outcome, fd = err[0]] { outcome.err = read_all(fd); });
    outcome.out = read_all(out[0]);
    err_reader.join();
    feeder.join();

    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    return outcome;
}

}  // namespace corvane::testing
