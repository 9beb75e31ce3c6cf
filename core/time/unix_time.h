#pragma once

#include <chrono>
#include <cstdint>

namespace corvane {

// Whole seconds since the Unix epoch; 0 when the clock reads earlier.
inline std::int64_t unix_seconds_now() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return seconds.count() < 0 ? 0 : static_cast<std::int64_t>(seconds.count());
}

}  // namespace corvane
