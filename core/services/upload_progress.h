#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "json/json.h"

namespace corvane {

// The payload of "upload-progress": the file's own bytes, the request's
// framing left out.
struct UploadProgress {
    std::string filename;
    std::string file_path;
    std::uint64_t sent_bytes = 0;
    std::uint64_t total_bytes = 0;

    bool operator==(const UploadProgress&) const = default;
};

void to_json(Json& json, const UploadProgress& progress);

// Decides which of the many byte counts of one file are worth an event: at
// most kMaxPerSecond in any second, never a count already reported, and the
// count that completes a sending always. Each sending of the file (every
// request that carries it) starts again with a 0.
class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxPerSecond = 10;
    static constexpr std::chrono::milliseconds kMinGap{100};

    // A new sending begins; true when its 0 is to be reported. Only a second
    // already crowded by the sending just before (a route that answered 404)
    // skips the 0: the lower counts that follow say the same. At most two
    // sendings follow each other without a pause between attempts, which is
    // what the slots kept free are counted for.
    bool start_sending(Clock::time_point now);

    // `sent` of `total` bytes are out; true when this count is to be reported.
    bool offer(std::uint64_t sent, std::uint64_t total, Clock::time_point now);

private:
    // Slots kept free for the events that must go: the end of this sending
    // and the start of the next one.
    static constexpr std::size_t kReservedForStart = 1;
    static constexpr std::size_t kReservedForEnd = 1;

    std::size_t reported_within_a_second(Clock::time_point now) const;
    void record(Clock::time_point now);

    std::array<Clock::time_point, kMaxPerSecond> recent_{};  // a ring of the last reports
    std::size_t reports_ = 0;
    std::uint64_t last_sent_ = 0;
    bool finished_ = false;
};

}  // namespace corvane
