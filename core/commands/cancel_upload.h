#pragma once

#include <memory>
#include <string>

#include "app/app_context.h"
#include "services/upload_cancellation.h"

namespace corvane::commands {

// Stops every upload of `file_path` that is sending or pausing between its
// attempts; does nothing when none is. Either way the page gets null: the
// stopped upload_file answers for itself, with AppError::cancelled.
Result<void> cancel_upload(AppContext& context, std::string file_path);

// Makes one upload known to cancel_upload for as long as it lives.
class UploadInFlight {
public:
    static Result<UploadInFlight> start(SharedState& state, std::string file_path);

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
