#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interactive_child.h"

namespace corvane::testing {

// A child process whose standard output a thread of its own reads into lines,
// so that a test waits for output with a deadline (a hung child fails the test
// instead of hanging it) and a chatty child never blocks on a full pipe.
class WatchedChild {
public:
    using Clock = std::chrono::steady_clock;

    // `error_path`: a file for its standard error; empty keeps the test's own.
    WatchedChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::string& error_path = "");
    // Kills a child still running.
    ~WatchedChild();

    WatchedChild(const WatchedChild&) = delete;
    WatchedChild& operator=(const WatchedChild&) = delete;

    void write_line(const std::string& line) { child_.write_line(line); }

    // Waits until at least `count` lines were read; false when the output
    // ended or the deadline passed first.
    bool wait_for_lines(std::size_t count, Clock::time_point deadline);
    // The lines from `first` on, read so far.
    std::vector<std::string> lines(std::size_t first = 0) const;

    void send_signal(int signal) const;
    // Closes standard input and waits for the exit, killing a child that is
    // still running at the deadline. The exit code, -1 when killed.
    int finish(Clock::time_point deadline);

private:
    InteractiveChild child_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool output_ended_ = false;
    std::thread reader_;
};

}  // namespace corvane::testing
