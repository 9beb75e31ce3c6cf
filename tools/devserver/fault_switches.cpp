#include "fault_switches.h"

namespace corvane::devserver {

FaultSwitches::FaultSwitches(const Options& options)
    : failing_uploads_(options.failing_uploads),
      reject_token_once_(options.reject_token_once),
      upload_stall_(options.stall_upload_seconds) {}

std::optional<int> FaultSwitches::take_forced_upload_status() {
    std::lock_guard lock(mutex_);
    if (forced_upload_answers_ >= failing_uploads_.count) return std::nullopt;
    ++forced_upload_answers_;
    return failing_uploads_.status;
}

bool FaultSwitches::take_token_rejection(RouteFamily family) {
    std::lock_guard lock(mutex_);
    if (reject_token_once_ != family || token_rejected_) return false;
    token_rejected_ = true;
    return true;
}

bool FaultSwitches::stall_upload() {
    if (upload_stall_.count() == 0) return true;
    std::unique_lock lock(mutex_);
    return !stall_released_.wait_for(lock, upload_stall_, [this] { return stalls_released_; });
}

void FaultSwitches::release_stalls() {
    {
        std::lock_guard lock(mutex_);
        stalls_released_ = true;
    }
    stall_released_.notify_all();
}

}  // namespace corvane::devserver
