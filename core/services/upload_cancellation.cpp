/*
 * Implements the pause between upload attempts as a chain of short timer waits, looking at the
 * cancel switch before each one.
 */
#include "services/upload_cancellation.h"

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>

namespace corvane {

asio::awaitable<void> UploadCancellation::pause(std::chrono::milliseconds delay) const {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + delay;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (Clock::time_point now = Clock::now(); now < end && !cancelled(); now = Clock::now()) {
        // The last step is cut to what is left: a 250 ms delay waits about 100, 100 and 50 ms.
        timer.expires_at(std::min(end, now + kPauseStep));
        std::error_code interrupted;  // the runtime stopping only cuts the pause short
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, interrupted));
        if (interrupted) break;
    }
}

}  // namespace corvane
