#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "json/json.h"
#include "watched_child.h"

namespace corvane::testing {

// corvane-headless driven line by line, as the page drives the core: commands
// may be sent without waiting, and every wait has a deadline.
class HeadlessProcess {
public:
    HeadlessProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                    const std::string& error_path);

    // Sends a command and returns its id without waiting for the answer.
    int send(const std::string& command, Json args = Json::object());
    void send_open(const std::vector<std::string>& urls);
    // Sends a command and waits for its answer: the whole answer line, or
    // null (and a test failure) when none came in time.
    Json call(const std::string& command, Json args = Json::object());
    // Waits until every command sent so far has an answer.
    bool wait_for_every_answer(std::chrono::steady_clock::time_point deadline);

    // Every output line so far.
    const std::vector<Json>& lines();
    // The answer lines with this id, however many there are.
    std::vector<Json> answers_to(int id);
    int commands_sent() const { return last_id_; }

    // Ends the input and waits for the exit code; -1 when it had to be killed.
    int finish();

private:
    void read_available();

    WatchedChild child_;
    int last_id_ = 0;
    std::vector<Json> lines_;
    std::map<int, int> answer_counts_;
};

}  // namespace corvane::testing
