#pragma once

#include <asio/awaitable.hpp>

#include <string>
#include <vector>

#include "app/app_context.h"
#include "models/upload.h"
#include "state/call_order.h"

namespace corvane::commands {

// Paths come as the page sent them; one that no file can have fails the call.
Result<std::vector<std::string>> expand_upload_paths(AppContext& context, std::vector<std::string> paths);

// Waits between attempts on timers, so it runs as a coroutine. `order` is
// where the page's call stands among its calls, for cancel_upload to compare.
asio::awaitable<Result<UploadResult>> upload_file(AppContext& context, CallOrder order, std::string file_path,
                                                  bool window_visible);

}  // namespace corvane::commands
