/*
 * Copies the program, its arguments and the environment into owned strings, then builds
 * null-terminated pointer arrays over them, with the program as argv[0].
 */
#include "spawn_arguments.h"

namespace corvane::testing {
namespace {

// The pointers aim into the caller's strings, so they hold only while that vector is neither
// changed nor destroyed.
std::vector<char*> null_terminated(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

SpawnArguments::SpawnArguments(const std::string& program, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment)
    : argument_strings_{program} {
    argument_strings_.insert(argument_strings_.end(), arguments.begin(), arguments.end());
    for (const auto& [name, value] : environment) environment_strings_.push_back(name + "=" + value);
    // Taken only once both string vectors are complete, since a later insertion could move the
    // strings and leave these pointers dangling.
    argv_ = null_terminated(argument_strings_);
    envp_ = null_terminated(environment_strings_);
}

}  // namespace corvane::testing
