#include "terminal_child.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <thread>

#include "spawn_arguments.h"

namespace corvane::testing {

TerminalChild::TerminalChild(const std::string& program, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment, unsigned short columns) {
    // Made before the fork: between fork and exec only async-signal-safe calls.
    const SpawnArguments spawn(program, arguments, environment);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    pid_ = ::forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        ::execve(program.c_str(), spawn.argv(), spawn.envp());
        ::_exit(127);
    }
    reader_ = std::thread([this] {
        std::array<char, 4096> buffer;
        for (;;) {
            const ssize_t n = ::read(terminal_, buffer.data(), buffer.size());
            // EIO: the child and everything it started closed the terminal.
            if (n <= 0) break;
            std::lock_guard lock(mutex_);
            output_.append(buffer.data(), static_cast<std::size_t>(n));
            changed_.notify_all();
        }
        std::lock_guard lock(mutex_);
        output_ended_ = true;
        changed_.notify_all();
    });
}

TerminalChild::~TerminalChild() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
    ::close(terminal_);
}

void TerminalChild::type(const std::string& keys) {
    if (::write(terminal_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        throw std::runtime_error("cannot type on the terminal");
    }
}

bool TerminalChild::wait_for(const std::function<bool(const std::string&)>& seen, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return seen(output_) || output_ended_; }) && seen(output_);
}

std::string TerminalChild::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

int TerminalChild::finish(Clock::time_point deadline) {
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace corvane::testing
