#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "options.h"

namespace corvane::devserver {

// The misbehaviours a test or a person asked for on the command line, with
// the counters that make "the first N" and "once" hold across threads.
class FaultSwitches {
public:
    explicit FaultSwitches(const Options& options);

    // The status an upload request must get instead of being handled, while
    // the first COUNT of --fail-uploads last.
    std::optional<int> take_forced_upload_status();

    // True exactly once: for the first authorised request on `family`.
    bool take_token_rejection(RouteFamily family);

    // Holds the calling handler for the configured time. Returns false when
    // release_stalls() cut it short, so a stopping server neither waits for
    // it nor stores an upload nobody will see answered.
    bool stall_upload();
    void release_stalls();

private:
    const FailingUploads failing_uploads_;
    const std::optional<RouteFamily> reject_token_once_;
    const std::chrono::seconds upload_stall_;

    std::mutex mutex_;
    std::condition_variable stall_released_;
    int forced_upload_answers_ = 0;
    bool token_rejected_ = false;
    bool stalls_released_ = false;
};

}  // namespace corvane::devserver
