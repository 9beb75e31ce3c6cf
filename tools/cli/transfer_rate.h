#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace corvane::cli {

// The batch's speed and the time it has left, told as the window's status
// line tells them (page/assets/transfer-rate.js): "2.1 MB/s · about 4 min left".
class TransferRate {
public:
    using Clock = std::chrono::steady_clock;

    // `moved`: every byte sent so far, an attempt sent again counting again.
    void record(std::uint64_t moved, Clock::time_point at);
    // Bytes a second over the last seconds; none while not known, or when
    // nothing has moved lately.
    std::optional<double> bytes_per_second(Clock::time_point at);
    // Long enough since the first byte for the time left to be worth telling.
    bool is_steady(Clock::time_point at) const;

private:
    struct Sample {
        Clock::time_point at;
        std::uint64_t moved = 0;
    };
    void prune(Clock::time_point at);

    std::deque<Sample> samples_;
    std::optional<Clock::time_point> first_move_;
    std::optional<Clock::time_point> last_move_;
};

// Decimal units, one decimal place: "812 B", "18.2 MB".
std::string byte_text(std::uint64_t bytes);

// Rounded as people say it: "about 15 s left", "about 4 min left", "about 2 h left".
std::optional<std::string> time_left_text(double seconds);

// " · 2.1 MB/s · about 4 min left": the speed once known, then the time left
// once steady and the bytes still to send are known. Empty without a speed.
std::string speed_and_time_left(std::optional<double> bytes_per_second, bool steady,
                                std::optional<std::uint64_t> remaining_bytes);

}  // namespace corvane::cli
