/*
 * Starts a program with pipes on its standard input and output and talks to it in lines. Writes go
 * straight to the descriptor, reads through a buffered stream, and both can block on the child.
 * finish() ends the conversation and collects the exit code; pid_ turns to -1 there, which marks
 * the child as gone.
 */
#include "interactive_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "spawn_arguments.h"

namespace corvane::testing {

InteractiveChild::InteractiveChild(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment,
                                   const std::string& error_path) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (!error_path.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // The actions run in the order added, so the copies on 0 and 1 exist before the originals
    // close. A child that kept in[1] would never see its own input end.
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);

    const SpawnArguments spawn_arguments(program, arguments, environment);

    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, spawn_arguments.argv(),
                                    spawn_arguments.envp());
    // The parent must also let go of the child's ends: while it held out[1], read_line would never
    // reach the end of output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::runtime_error("cannot start " + program);
    }
    input_ = in[1];
    output_ = ::fdopen(out[0], "r");
}

InteractiveChild::~InteractiveChild() { finish(); }

void InteractiveChild::write_line(const std::string& line) {
    const std::string with_end = line + "\n";
    std::size_t written = 0;
    // A pipe may take only part of the line, so the rest is sent from where the last write
    // stopped.
    while (written < with_end.size()) {
        const ssize_t n = ::write(input_, with_end.data() + written, with_end.size() - written);
        if (n <= 0) throw std::runtime_error("the child stopped reading");
        written += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> InteractiveChild::read_line() {
    char* line = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = ::getline(&line, &capacity, output_);
    std::optional<std::string> result;
    // The three bytes "ok\n" give "ok", and a lone line feed gives an empty string, which differs
    // from the nullopt at the end of output.
    if (length > 0) result = std::string(line, static_cast<std::size_t>(line[length - 1] == '\n' ? length - 1 : length));
    std::free(line);
    return result;
}

void InteractiveChild::close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

int InteractiveChild::finish() {
    // Makes a second call harmless, such as the destructor's after an explicit finish().
    if (pid_ < 0) return -1;
    close_input();
    // Draining keeps the child from blocking on a full pipe while waitpid waits for it.
    while (read_line()) {
    }
    std::fclose(output_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace corvane::testing
