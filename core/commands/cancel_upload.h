#pragma once

#include <memory>
#include <string>

#include "app/app_context.h"
#include "services/upload_cancellation.h"
#include "state/call_order.h"

namespace corvane::commands {

// Stops every upload of `file_path` that the page asked for before this call
// (`order`), whether it is sending, pausing between its attempts, or not yet
// started: its task may come to run after this one. An upload asked for after
// it is left alone, so a cancel that comes too late for its own upload stops
// nothing else. Either way the page gets null: a stopped upload_file answers
// for itself, with AppError::cancelled.
Result<void> cancel_upload(AppContext& context, CallOrder order, std::string file_path);

// Makes one upload known to cancel_upload for as long as it lives.
class UploadInFlight {
public:
    // Already cancelled when a cancel of the path came after `order` and ran
    // before this.
    static Result<UploadInFlight> start(SharedState& state, CallOrder order, std::string file_path);

    UploadInFlight(UploadInFlight&& other) noexcept;
    UploadInFlight& operator=(UploadInFlight&&) = delete;
    ~UploadInFlight();

    std::shared_ptr<const UploadCancellation> cancellation() const { return cancellation_; }

private:
    UploadInFlight(SharedState& state, std::string file_path, std::shared_ptr<UploadCancellation> cancellation);

    SharedState* state_;
    std::string file_path_;
    std::shared_ptr<UploadCancellation> cancellation_;
};

}  // namespace corvane::commands
