#pragma once

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>

namespace corvane {

// The stop switch of one running upload. Set from whichever thread handles
// the page's cancel; read by the upload between requests, while the body
// goes out and during the pauses between attempts.
class UploadCancellation {
public:
    // How soon a pause notices the switch: well inside the one second in
    // which a cancelled upload must have stopped.
    static constexpr std::chrono::milliseconds kPauseStep{100};

    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

    // Waits `delay` on timers, in steps of kPauseStep, and ends early once
    // cancelled. A timer cannot be cancelled safely from another thread of
    // the pool, so the pause looks at the switch instead.
    asio::awaitable<void> pause(std::chrono::milliseconds delay) const;

private:
    std::atomic<bool> cancelled_{false};
};

}  // namespace corvane
