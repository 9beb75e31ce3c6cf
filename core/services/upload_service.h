#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/content_digest.h"
#include "files/local_path.h"
#include "files/read_whole_file.h"
#include "models/upload.h"
#include "services/http/http_client.h"
#include "services/upload_cancellation.h"

namespace corvane::upload_service {

inline constexpr int kMaxAttempts = 3;

// The pause before attempt `next_attempt` (2 or 3): 2 s, then 5 s. Fixed on
// purpose: nothing the server says lengthens it.
std::chrono::milliseconds retry_delay_before(int next_attempt);

// How the pause between attempts is spent. The real one parks the coroutine
// on a timer, so no worker thread sleeps; tests pass their own.
using RetryWait = std::function<asio::awaitable<void>(std::chrono::milliseconds)>;
asio::awaitable<void> wait_on_timer(std::chrono::milliseconds delay);

// What the caller may watch and stop of one upload; every part is optional.
struct UploadHooks {
    // A request that carries the file is about to go: counting starts at 0.
    std::function<void(std::uint64_t total_bytes)> on_sending_started;
    // The file's own bytes sent so far by that request (the multipart framing
    // left out); called very often, so keep it cheap.
    std::function<void(std::uint64_t sent_bytes, std::uint64_t total_bytes)> on_bytes_sent;
    // Once set, the request in flight is aborted, no further request or
    // attempt is made, and a failure comes back as AppError::cancelled. A
    // success the backend already gave still stands, and so does any answer
    // to a request whose whole body had gone out before the cancel: the
    // backend may have kept the file, so a failure is reported as it came.
    std::shared_ptr<const UploadCancellation> cancellation;
    // The file was read and is about to be sent: what tells its content
    // apart, from the bytes in memory. A result given back stands for this
    // upload and nothing is sent (the backend has the content already).
    // Only when it is set is the content hashed.
    std::function<std::optional<UploadResult>(const ContentDigest& content)> on_content_read = nullptr;
    // The most bytes a second each request carrying the file may send; 0
    // for no cap. The caller reads it as the file starts.
    std::uint64_t max_send_bytes_per_second = 0;

    bool cancelled() const { return cancellation && cancellation->cancelled(); }
};

// The file's name as the backend and the user's errors see it: the path's
// last component, or "unnamed" when there is none or it is not valid UTF-8.
std::string local_file_name(std::string_view path);

// The bytes to send of a file that validate_file passed. It may have changed
// since (still being written, or cut short): what was read is judged again by
// the same rules, and the read stops one byte past the limit however far the
// file grows.
Result<FileBytes> read_file_to_send(const LocalPath& path);

// Validates the file, reads it once, and sends it to the graph (none, or
// "default", means the backend's own choice) in up to three attempts while
// the failure is one a later attempt could cure. A 401 comes back at once as
// an Auth error: curing it is the caller's business.
asio::awaitable<Result<UploadResult>> upload_file(const HttpClient& http, std::string base_url,
                                                  std::string access_token, LocalPath path,
                                                  std::optional<std::string> graph_id,
                                                  RetryWait wait = wait_on_timer,
                                                  UploadHooks hooks = {});

}  // namespace corvane::upload_service
