#pragma once

#include <memory>
#include <string>

#include "app/app_handle.h"
#include "services/upload_service.h"

namespace corvane::commands {

inline constexpr std::string_view kUploadProgressEvent = "upload-progress";

// Hooks that turn the upload client's byte counts into "upload-progress"
// events for the page, thinned out by a ProgressThrottle. A failed emit is
// ignored: progress is a courtesy, and the upload goes on without it.
upload_service::UploadHooks progress_event_hooks(AppHandle& app, std::string filename, std::string file_path,
                                                 std::shared_ptr<const UploadCancellation> cancellation);

}  // namespace corvane::commands
