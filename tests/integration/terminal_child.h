#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {

// A child process on a pseudo-terminal of its own, as a person at a terminal
// runs it: its output is read as the terminal shows it (control sequences and
// all), and what the test types reaches it through the terminal, so that
// Ctrl-C is the terminal's signal to its foreground process group.
class TerminalChild {
public:
    using Clock = std::chrono::steady_clock;

    TerminalChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment, unsigned short columns = 100);
    // Kills a child still running.
    ~TerminalChild();

    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    void type(const std::string& keys);
    // Waits until the output so far satisfies `seen`; false at the deadline
    // or once the output ended without it.
    bool wait_for(const std::function<bool(const std::string&)>& seen, Clock::time_point deadline);
    std::string output() const;
    // Waits for the exit, killing a child still running at the deadline. The
    // exit code, -1 when it did not exit normally.
    int finish(Clock::time_point deadline);

private:
    pid_t pid_ = -1;
    int terminal_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;
    bool output_ended_ = false;
    std::thread reader_;
};

}  // namespace corvane::testing
