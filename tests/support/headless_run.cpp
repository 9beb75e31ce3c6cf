/*
 * Runs the program to its end through run_child and turns its standard output into one Json value
 * per line, which answer() then searches by id.
 */
#include "headless_run.h"

#include <sstream>

#include "child_process.h"

namespace corvane::testing {

Json HeadlessRun::answer(int id) const {
    for (const Json& line : lines) {
        // Lines without an id are passed over; of several with the same id, the first wins.
        if (line.contains("id") && line["id"] == id) return line;
    }
    return nullptr;
}

HeadlessRun run_headless(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment, const std::string& input) {
    const ChildOutcome outcome = run_child(program, arguments, environment, input);
    HeadlessRun run{outcome.exit_code, {}};
    std::istringstream out(outcome.out);
    for (std::string line; std::getline(out, line);) run.lines.push_back(Json::parse(line));
    return run;
}

}  // namespace corvane::testing
