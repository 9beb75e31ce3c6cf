#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "errors/app_error.h"

namespace corvane {

// How a batch of uploads treats a file whose upload failed for a while (the
// core's own quick retries of one request are behind it already): it goes
// back in line and is tried again after these waits, the fifth failure being
// final. The page keeps its batch rules itself; every other front end takes
// them from here, and a test holds the page's to the same numbers.
inline constexpr std::array<std::chrono::seconds, 4> kBatchRetryWaits{
    std::chrono::seconds(15), std::chrono::seconds(30), std::chrono::seconds(60), std::chrono::seconds(120)};

// Phrases of the core's messages that ask the user to try again, whatever
// the error's kind says; lower case.
inline constexpr std::array<std::string_view, 5> kRetryablePhrases{
    "too many uploads", "waiting a moment", "try again", "interrupted", "can't reach"};

// Whether a failed upload is worth another attempt later in the batch.
bool is_retryable_in_batch(const AppError& error);

// The wait before the next attempt of a file that has now failed
// `failures` times, the last with `error`; none when it has failed for good.
std::optional<std::chrono::seconds> batch_retry_wait(const AppError& error, std::size_t failures);

}  // namespace corvane
