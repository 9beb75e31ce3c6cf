/*
 * A flag under a mutex, never reset: after stop(), current waiters wake and later waits return
 * false at once.
 */
#include "stop_signal.h"

namespace corvane::devserver {

bool StopSignal::wait_for(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !stopped_changed_.wait_for(lock, duration, [this] { return stopped_; });
}

void StopSignal::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopped_changed_.notify_all();
}

}  // namespace corvane::devserver
