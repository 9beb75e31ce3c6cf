#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "options.h"
#include "stop_signal.h"

namespace corvane::devserver {

// The misbehaviours a test or a person asked for on the command line, with
// the counters that make "the first N" and "once" hold across threads.
class FaultSwitches {
public:
    FaultSwitches(const Options& options, StopSignal& stopping);

    // The status an upload request must get instead of being handled, while
    // the first COUNT of --fail-uploads last.
    std::optional<int> take_forced_upload_status();

    // True exactly once: for the first authorised request on `family`.
    bool take_token_rejection(RouteFamily family);

    // Holds the calling handler for the configured time. Returns false when
    // the server began stopping, so that it does not store an upload nobody
    // will see answered.
    bool stall_upload();

private:
    const FailingUploads failing_uploads_;
    const std::optional<RouteFamily> reject_token_once_;
    const std::chrono::seconds upload_stall_;
    StopSignal& stopping_;

    std::mutex mutex_;
    int forced_upload_answers_ = 0;
    bool token_rejected_ = false;
};

}  // namespace corvane::devserver
