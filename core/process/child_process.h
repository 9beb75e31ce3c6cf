#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace corvane {

struct ProcessOutcome {
    int exit_status = -1;  // -1 when ended by a signal
    std::string out;
    std::string err;

    bool succeeded() const { return exit_status == 0; }
};

// Runs `program` (looked up on PATH when it has no slash) with `arguments`,
// writes `input` to its standard input and closes it, captures both output
// streams whole and always waits for it. The error is the operating system's
// when the program cannot be started or waited for.
std::expected<ProcessOutcome, std::error_code> run_process(const std::string& program,
                                                           const std::vector<std::string>& arguments,
                                                           std::string_view input);

}  // namespace corvane
