#pragma once

#include <sys/types.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// A child process spoken to one line at a time, for front ends whose answer to
// one line decides the next (sign in, then list, then upload). Its standard
// error is the test's own, or the file at `error_path` when one is given.
class InteractiveChild {
public:
    InteractiveChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment, const std::string& error_path = "");
    ~InteractiveChild();

    InteractiveChild(const InteractiveChild&) = delete;
    InteractiveChild& operator=(const InteractiveChild&) = delete;

    void write_line(const std::string& line);
    // Ends its standard input, as the end of a script would.
    void close_input();
    // The next line of standard output without its line feed; nothing at its end.
    std::optional<std::string> read_line();
    // Closes standard input and waits for the exit; the exit code, -1 when killed.
    int finish();

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::FILE* output_ = nullptr;
};

}  // namespace corvane::testing
