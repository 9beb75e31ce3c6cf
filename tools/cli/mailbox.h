#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "commands/reply.h"
#include "json/json.h"

namespace corvane::cli {

// An event the core emitted ("upload-progress", "unsupported-files-left-out").
struct CoreEvent {
    std::string name;
    Json payload;
};

// The answer to a call started with CoreCalls::start.
struct CallEnded {
    std::uint64_t ticket = 0;
    Reply reply;
};

// The user pressed Ctrl-C (the first time).
struct Interrupted {};

using Message = std::variant<CoreEvent, CallEnded, Interrupted>;

// What the core's workers and the signal watch tell the main thread, which
// alone draws, decides and calls the core: so the order of calls that
// cancel_upload relies on is the order the user saw.
class Mailbox {
public:
    using Clock = std::chrono::steady_clock;

    void post(Message message);
    // The oldest message, or none once `deadline` has passed without one.
    std::optional<Message> take(Clock::time_point deadline);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Message> messages_;
};

}  // namespace corvane::cli
