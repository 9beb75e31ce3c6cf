#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/local_path.h"
#include "models/upload.h"
#include "services/http/http_client.h"

namespace corvane::upload_service {

inline constexpr int kMaxAttempts = 3;

// The pause before attempt `next_attempt` (2 or 3): 2 s, then 5 s. Fixed on
// purpose: nothing the server says lengthens it.
std::chrono::milliseconds retry_delay_before(int next_attempt);

// How the pause between attempts is spent. The real one parks the coroutine
// on a timer, so no worker thread sleeps; tests pass their own.
using RetryWait = std::function<asio::awaitable<void>(std::chrono::milliseconds)>;
asio::awaitable<void> wait_on_timer(std::chrono::milliseconds delay);

// The file's name as the backend and the user's errors see it: the path's
// last component, or "unnamed" when there is none or it is not valid UTF-8.
std::string local_file_name(std::string_view path);

// Validates the file, reads it once, and sends it to the graph (none, or
// "default", means the backend's own choice) in up to three attempts while
// the failure is one a later attempt could cure. A 401 comes back at once as
// an Auth error: curing it is the caller's business.
asio::awaitable<Result<UploadResult>> upload_file(const HttpClient& http, std::string base_url,
                                                  std::string access_token, LocalPath path,
                                                  std::optional<std::string> graph_id,
                                                  RetryWait wait = wait_on_timer);

}  // namespace corvane::upload_service
