#pragma once

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <string>
#include <cstdint>

namespace corvane {

// Whole seconds since the Unix epoch; 0 when the clock reads earlier.
inline std::int64_t unix_seconds_now() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return seconds.count() < 0 ? 0 : static_cast<std::int64_t>(seconds.count());
}

// The time now as ISO 8601 in UTC, to the second ("2026-12-17T10:42:07Z"):
// what kept records say a thing happened at.
inline std::string utc_time_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

}  // namespace corvane
