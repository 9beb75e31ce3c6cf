/*
 * Keeps the command line's fixed misbehaviours, counting the used ones under a mutex so that
 * concurrent requests cannot take the same one twice.
 */
#include "fault_switches.h"

namespace corvane::devserver {

FaultSwitches::FaultSwitches(const Options& options, StopSignal& stopping)
    : failing_uploads_(options.failing_uploads),
      reject_token_once_(options.reject_token_once),
      upload_stall_(options.stall_upload_seconds),
      stopping_(stopping) {}

std::optional<int> FaultSwitches::take_forced_upload_status() {
    std::lock_guard lock(mutex_);
    if (forced_upload_answers_ >= failing_uploads_.count) return std::nullopt;
    ++forced_upload_answers_;
    return failing_uploads_.status;
}

bool FaultSwitches::take_token_rejection(RouteFamily family) {
    std::lock_guard lock(mutex_);
    // Without the option the optional is empty and equals no family, so nothing is rejected.
    if (reject_token_once_ != family || token_rejected_) return false;
    token_rejected_ = true;
    return true;
}

bool FaultSwitches::stall_upload() {
    // Zero means no stall, and the upload proceeds without consulting the stop signal.
    if (upload_stall_.count() == 0) return true;
    return stopping_.wait_for(upload_stall_);
}

}  // namespace corvane::devserver
