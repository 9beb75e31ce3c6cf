/*
 * Matches cancels to uploads of the same path by call order, not by which task happens to run
 * first. Both sides work inside the state's lock: a cancel records its order and flips the
 * switches of older registered uploads, while a starting upload checks that record and registers
 * itself in one step. Whichever comes second sees what the first left, so no cancel slips between
 * them.
 */
#include "commands/cancel_upload.h"

#include <algorithm>
#include <utility>

#include "log/log.h"

namespace corvane::commands {

Result<void> cancel_upload(AppContext& context, CallOrder order, std::string file_path) {
    const auto stopped = context.state.with([order, &file_path](AppState& state) {
        // Kept until sign-out, not only until an upload of the path starts: an
        // older upload still waiting for a worker may start after a newer one.
        CallOrder& latest = state.latest_cancels.try_emplace(file_path).first->second;
        // Cancels can run out of order too: with 7 recorded, a late cancel 5 leaves 7 in place.
        latest = std::max(latest, order);
        const auto [first, last] = state.uploads_in_flight.equal_range(file_path);
        std::size_t count = 0;
        for (auto it = first; it != last; ++it) {
            if (it->second.order < order) {
                it->second.cancellation->cancel();
                ++count;
            }
        }
        return count;
    });
    if (!stopped) return std::unexpected(stopped.error());
    if (*stopped > 0) log::info("upload_cancel_requested", {{"count", *stopped}});
    return {};
}

Result<UploadInFlight> UploadInFlight::start(SharedState& state, CallOrder order, std::string file_path) {
    auto cancellation = std::make_shared<UploadCancellation>();
    const auto registered = state.with([&](AppState& current) {
        const auto cancel = current.latest_cancels.find(file_path);
        // With cancel 7 recorded, upload 5 starts already cancelled, while upload 9 starts
        // normally.
        if (cancel != current.latest_cancels.end() && cancel->second > order) cancellation->cancel();
        current.uploads_in_flight.emplace(file_path, UploadRegistration{order, cancellation});
    });
    if (!registered) return std::unexpected(registered.error());
    return UploadInFlight(state, std::move(file_path), std::move(cancellation));
}

UploadInFlight::UploadInFlight(SharedState& state, std::string file_path,
                               std::shared_ptr<UploadCancellation> cancellation)
    : state_(&state), file_path_(std::move(file_path)), cancellation_(std::move(cancellation)) {}

// Nulling the source's state pointer leaves one owner of the entry, so the moved-from object's
// destructor erases nothing.
UploadInFlight::UploadInFlight(UploadInFlight&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)),
      file_path_(std::move(other.file_path_)),
      cancellation_(std::move(other.cancellation_)) {}

UploadInFlight::~UploadInFlight() {
    if (!state_) return;
    // A poisoned lock leaves the entry behind; a later cancel then only
    // flips a switch nobody reads.
    (void)state_->with([this](AppState& state) {
        const auto [first, last] = state.uploads_in_flight.equal_range(file_path_);
        for (auto it = first; it != last; ++it) {
            // One path may have several entries, so the identity of the shared switch picks out
            // this upload's own.
            if (it->second.cancellation == cancellation_) {
                state.uploads_in_flight.erase(it);
                return;
            }
        }
    });
}

}  // namespace corvane::commands
