/*
 * Builds the hooks that carry an upload's byte counts to the page. Both callbacks ask the throttle
 * first, with the current time, and emit only when it agrees; the cancellation is passed on to the
 * hooks as it came.
 */
#include "commands/upload_progress_events.h"

#include "services/upload_progress.h"

namespace corvane::commands {
namespace {

// Only the upload's own worker touches it, one request after another.
struct ProgressReporter {
    AppHandle& app;
    UploadProgress progress;
    ProgressThrottle throttle;

    void report(std::uint64_t sent, std::uint64_t total) {
        progress.sent_bytes = sent;
        progress.total_bytes = total;
        (void)app.emit(kUploadProgressEvent, Json(progress));
    }
};

}  // namespace

upload_service::UploadHooks progress_event_hooks(AppHandle& app, std::string filename, std::string file_path,
                                                 std::shared_ptr<const UploadCancellation> cancellation) {
    // Shared by both callbacks, so that the throttle sees the start and the later counts as one
    // sequence, and alive as long as either callback is. The app is held by reference and must
    // outlive the hooks.
    auto reporter = std::make_shared<ProgressReporter>(
        ProgressReporter{app, UploadProgress{std::move(filename), std::move(file_path), 0, 0}, ProgressThrottle{}});
    return upload_service::UploadHooks{
        .on_sending_started =
            [reporter](std::uint64_t total) {
                if (reporter->throttle.start_sending(ProgressThrottle::Clock::now())) reporter->report(0, total);
            },
        .on_bytes_sent =
            [reporter](std::uint64_t sent, std::uint64_t total) {
                if (reporter->throttle.offer(sent, total, ProgressThrottle::Clock::now())) {
                    reporter->report(sent, total);
                }
            },
        .cancellation = std::move(cancellation),
    };
}

}  // namespace corvane::commands
