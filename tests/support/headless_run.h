#pragma once

#include <map>
#include <string>
#include <vector>

#include "json/json.h"

namespace corvane::testing {

struct HeadlessRun {
    int exit_code = -1;
    std::vector<Json> lines;

    // The answer to the command with this id; null when there is none.
    Json answer(int id) const;
};

// Runs corvane-headless with `arguments` and `environment`, feeds it `input`
// and collects its output lines.
HeadlessRun run_headless(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment, const std::string& input);

}  // namespace corvane::testing
