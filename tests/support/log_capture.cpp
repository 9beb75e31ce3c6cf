/*
 * Puts itself in place as the log sink and stores each submitted line under a mutex. The searching
 * methods work on the copy lines() returns, so logging can go on meanwhile.
 */
#include "log_capture.h"

namespace corvane::testing {

LogCapture::LogCapture() : previous_(log::install(this)) {}

// Overlapping captures must end in reverse order, or one already destroyed is installed again.
LogCapture::~LogCapture() { log::install(previous_); }

void LogCapture::submit(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::events_named(std::string_view message) const {
    std::vector<std::string> events;
    for (const std::string& line : lines()) {
        // "<time> <level> <message> fields…\n": the message starts after the level column.
        const std::size_t message_start = line.find(' ', line.find_first_not_of(' ', line.find(' ') + 1)) + 1;
        std::string event = line.substr(message_start, line.size() - message_start - 1);
        // The added space makes "sync" match "sync n=1" but not "sync_done".
        if (event == message || event.starts_with(std::string(message) + " ")) events.push_back(event);
    }
    return events;
}

bool LogCapture::contains(std::string_view text) const {
    for (const std::string& line : lines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace corvane::testing
