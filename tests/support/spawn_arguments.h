#pragma once

#include <map>
#include <string>
#include <vector>

namespace corvane::testing {

// The argument and environment arrays posix_spawn takes, with the strings
// they point into. The environment is exactly `environment`: tests decide
// what HOME and friends are.
class SpawnArguments {
public:
    SpawnArguments(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment);

    SpawnArguments(const SpawnArguments&) = delete;
    SpawnArguments& operator=(const SpawnArguments&) = delete;

    char* const* argv() const { return argv_.data(); }
    char* const* envp() const { return envp_.data(); }

private:
    std::vector<std::string> argument_strings_;
    std::vector<std::string> environment_strings_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

}  // namespace corvane::testing
