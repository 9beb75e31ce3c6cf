/*
 * Sends JSON commands to corvane-headless, one per line, and matches its output to them by id. All
 * reading goes through read_available, which appends new output to lines_ and counts answers per
 * id; the waiting methods alternate between that and blocking for one more line. Lines that arrive
 * during a wait for another answer are kept, so answers may come in any order.
 */
#include "headless_process.h"

#include <gtest/gtest.h>

namespace corvane::testing {

using namespace std::chrono_literals;

namespace {

// Far beyond what any command here needs; only a hang reaches it.
constexpr auto kAnswerTimeout = 30s;

}  // namespace

HeadlessProcess::HeadlessProcess(const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment, const std::string& error_path)
    : child_(CORVANE_HEADLESS_PATH, arguments, environment, error_path) {}

int HeadlessProcess::send(const std::string& command, Json args) {
    const int id = ++last_id_;
    child_.write_line(dump_json(Json{{"id", id}, {"cmd", command}, {"args", std::move(args)}}));
    return id;
}

void HeadlessProcess::send_open(const std::vector<std::string>& urls) {
    child_.write_line(dump_json(Json{{"open", urls}}));
}

Json HeadlessProcess::call(const std::string& command, Json args) {
    const int id = send(command, std::move(args));
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    for (;;) {
        read_available();
        if (const auto answers = answers_to(id); !answers.empty()) return answers.front();
        if (!child_.wait_for_lines(lines_.size() + 1, deadline)) break;
    }
    ADD_FAILURE() << "no answer to " << command << " in time";
    return nullptr;
}

bool HeadlessProcess::wait_for_every_answer(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        read_available();
        // Ids run from 1 without gaps, so last_id_ is also the number of commands sent. The map
        // has one entry per answered id: after three commands, answers to 1, 1 and 3 give size 2,
        // and the wait goes on.
        if (static_cast<int>(answer_counts_.size()) == last_id_) return true;
        if (!child_.wait_for_lines(lines_.size() + 1, deadline)) return false;
    }
}

const std::vector<Json>& HeadlessProcess::lines() {
    read_available();
    return lines_;
}

std::vector<Json> HeadlessProcess::answers_to(int id) {
    std::vector<Json> answers;
    for (const Json& line : lines()) {
        if (line.contains("id") && line["id"] == id) answers.push_back(line);
    }
    return answers;
}

int HeadlessProcess::finish() {
    const int exit_code = child_.finish(std::chrono::steady_clock::now() + kAnswerTimeout);
    // Picks up what the process still printed while it was ending.
    read_available();
    return exit_code;
}

void HeadlessProcess::read_available() {
    for (const std::string& text : child_.lines(lines_.size())) {
        Json line = Json::parse(text, nullptr, false);
        if (line.is_discarded()) ADD_FAILURE() << "not a JSON line: " << text;
        if (line.is_object() && line.contains("id") && line["id"].is_number_integer()) {
            ++answer_counts_[line["id"].get<int>()];
        }
        // Lines that failed to parse are stored too: lines_.size() is the index of the next child
        // line to read, so leaving one out would read a line twice.
        lines_.push_back(std::move(line));
    }
}

}  // namespace corvane::testing
