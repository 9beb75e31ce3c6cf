#pragma once

#include <map>
#include <string>
#include <vector>

namespace corvane::testing {

struct ChildOutcome {
    int exit_code = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `arguments`, feeds it `input` on standard input and
// waits for it. Its environment is exactly `environment`: tests decide what
// HOME and friends are.
ChildOutcome run_child(const std::string& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment, const std::string& input);

}  // namespace corvane::testing
