/*
 * Decides from an error's kind, its wording and the failures so far whether a file is tried again,
 * and when.
 */
#include "app/batch_retries.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace corvane {

bool is_retryable_in_batch(const AppError& error) {
    if (error.recoverable()) return true;
    if (error.kind() == AppError::Kind::Upload || error.kind() == AppError::Kind::Network) return true;
    std::string lowered = error.user_message();
    // The phrases are lower case, so "Try again" matches only once lowered.
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::ranges::any_of(kRetryablePhrases,
                               [&lowered](std::string_view phrase) { return lowered.find(phrase) != std::string::npos; });
}

std::optional<std::chrono::seconds> batch_retry_wait(const AppError& error, std::size_t failures) {
    // Failure 1 waits 15 s and failure 4 waits 120 s; failure 5 exceeds the table. Zero is refused
    // before `failures - 1` could wrap.
    if (failures == 0 || failures > kBatchRetryWaits.size() || !is_retryable_in_batch(error)) return std::nullopt;
    return kBatchRetryWaits[failures - 1];
}

}  // namespace corvane
