/*
 * Uploads one local file to the backend and settles which outcome the caller sees. upload_file
 * hands over to prepare_and_send, which validates and reads the file once and then runs
 * upload_once for each attempt; that function tries the routes in order through
 * send_upload_request. The sent_whole flag lives in upload_file and is passed by reference down to
 * the body watcher, and at the end it decides whether a cancel replaces a failure. The file's
 * bytes and name travel as views, so their owners stay in the coroutine frames until the last
 * request is over.
 */
#include "services/upload_service.h"

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <array>

#include "errors/conversions.h"
#include "files/path_name.h"
#include "log/log.h"
#include "services/file_validation.h"
#include "services/http/header_line.h"
#include "services/multipart_form.h"
#include "services/upload_response.h"
#include "text/utf8.h"

namespace corvane::upload_service {
namespace {

// Tried in this order; the second is used only when the first answers 404.
constexpr std::array<std::string_view, 2> kUploadRoutes{"/api/v1/files/upload", "/api/files/upload"};

// Everything one request needs to know about the file; the bytes are the one
// copy read from disk, shared by every attempt.
struct FileToSend {
    // The bytes belong to the FileBytes in prepare_and_send and the name to upload_file; both
    // outlive every attempt.
    std::string_view bytes;
    std::string_view name;
    std::string_view content_type;
};

// The graph an upload is addressed to: none for the backend's own choice.
struct UploadTarget {
    std::optional<std::string> graph_id;

    // With a graph set, the view points into graph_id and must not outlive this target.
    std::string_view label() const { return graph_id ? std::string_view(*graph_id) : "default"; }
};

UploadTarget target_for(const std::optional<std::string>& graph_id) {
    // No id and the literal "default" become the same empty target: no X-Graph-Id header is sent,
    // yet label() still reports "default".
    if (!graph_id || *graph_id == "default") return UploadTarget{std::nullopt};
    return UploadTarget{graph_id};
}

AppError error_for_status(long status, const std::string& filename) {
    switch (status) {
    case 401: return AppError::auth("Your session has expired. Please sign in again.", true);
    case 413: return AppError::upload("Server rejected the file because it's too large.", filename, false);
    case 415: return AppError::upload("Server doesn't recognize this file type.", filename, false);
    case 429: return AppError::upload("Too many uploads. Waiting a moment before retrying...", filename, true);
    default: break;
    }
    if (status >= 500 && status <= 599) {
        return AppError::upload("Something went wrong on our end. Try again in a moment.", filename, true);
    }
    // Other statuses end here, among them 400 and a 404 that came from the last route.
    return AppError::upload("Upload failed. Try again.", filename, true);
}

// An upload error is sent again only if it is marked recoverable. Kinds other than these two end
// the upload at the attempt that produced them.
bool is_retryable(const AppError& error) {
    return error.kind() == AppError::Kind::Network ||
           (error.kind() == AppError::Kind::Upload && error.recoverable());
}

// Counts the file's own bytes out of the body's, and lets a cancellation
// stop the body mid-way. Once the whole body is out the backend may keep the
// file, so a cancel no longer aborts and the answer decides; `sent_whole`
// records that the body got that far.
std::function<bool(std::uint64_t)> body_watcher(const UploadHooks& hooks, std::uint64_t framing_before_file,
                                                std::uint64_t file_size, std::uint64_t body_size,
                                                bool& sent_whole) {
    // The hooks and sent_whole are captured by reference, so both must outlive the request; the
    // sizes are copied.
    return [&hooks, framing_before_file, file_size, body_size, &sent_whole](std::uint64_t body_bytes_sent) {
        // Set before the cancel check, so the call that reports the last byte already counts as a
        // whole body and is not aborted.
        if (body_bytes_sent >= body_size) sent_whole = true;
        if (hooks.cancelled() && !sent_whole) return false;
        if (hooks.on_bytes_sent) {
            // With 200 bytes of framing before a 1000-byte file, 150 bytes sent give 0, 700 give
            // 500, and 1250 are capped at 1000 because the rest is the epilogue.
            const std::uint64_t past_framing =
                body_bytes_sent > framing_before_file ? body_bytes_sent - framing_before_file : 0;
            hooks.on_bytes_sent(std::min(past_framing, file_size), file_size);
        }
        return true;
    };
}

// `sent_whole` tells afterwards whether the whole body went out.
Result<HttpResponse> send_upload_request(const HttpClient& http, std::string url, std::string_view endpoint,
                                         std::string_view access_token, const FileToSend& file,
                                         const UploadTarget& target, const UploadHooks& hooks, bool& sent_whole) {
    // Cleared for each request, so a whole body sent to a route that answered 404 does not count
    // for the next one.
    sent_whole = false;
    const Result<SingleFileForm> form = encode_single_file_form("file", file.name, file.content_type, file.bytes);
    if (!form) return std::unexpected(form.error());

    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    // Only the status of a refusal counts, so its body cannot delay it.
    request.read_failure_body = false;
    // A token or graph id that yields no header line fails the upload here, before any hook runs
    // or a byte goes out.
    std::optional<std::string> authorization = bearer_header(access_token);
    if (!authorization) return std::unexpected(upload_preparation_failed());
    request.headers.push_back(*std::move(authorization));
    if (target.graph_id) {
        std::optional<std::string> graph = header_line("X-Graph-Id", *target.graph_id);
        if (!graph) return std::unexpected(upload_preparation_failed());
        request.headers.push_back(*std::move(graph));
    }
    request.headers.push_back("Content-Type: " + form->content_type);
    request.body = form->preamble;
    request.body_pieces = {file.bytes, form->epilogue};
    request.max_send_bytes_per_second = hooks.max_send_bytes_per_second;
    // Without a watcher sent_whole stays false, even after a complete send.
    if (hooks.on_bytes_sent || hooks.cancellation) {
        // This sum has to match the body exactly. Were it too large, the watcher would never see
        // the body as whole and a late cancel would still abort it.
        const std::uint64_t body_size = form->preamble.size() + file.bytes.size() + form->epilogue.size();
        request.on_body_sent = body_watcher(hooks, form->preamble.size(), file.bytes.size(), body_size, sent_whole);
    }
    // Runs once per request, so the second route and each retry announce the file anew.
    if (hooks.on_sending_started) hooks.on_sending_started(file.bytes.size());

    Result<HttpResponse> response = http.send(request);
    if (!response) return response;
    log::info("upload_http_response",
              {{"endpoint", endpoint}, {"status", response->status}, {"graph_id", target.label()}});
    return response;
}

// `sent_whole` as for the last request sent.
Result<UploadResult> upload_once(const HttpClient& http, std::string_view base_url, std::string_view access_token,
                                 const FileToSend& file, const UploadTarget& target, const UploadHooks& hooks,
                                 bool& sent_whole) {
    Result<HttpResponse> response;
    for (std::string_view route : kUploadRoutes) {
        response = send_upload_request(http, std::string(base_url) + std::string(route), route, access_token, file,
                                       target, hooks, sent_whole);
        // Only a 404 leads to the next route. A transport failure also stops here and is left to
        // the retry loop in prepare_and_send.
        if (!response || response->status != 404) break;
        // After a 404 a cancel wins even though the whole body went out; upload_file passes this
        // error on unchanged.
        if (hooks.cancelled()) return std::unexpected(AppError::cancelled(std::string(file.name)));
    }
    if (!response) return std::unexpected(response.error());

    const std::string filename(file.name);
    if (response->status < 200 || response->status > 299) {
        return std::unexpected(error_for_status(response->status, filename));
    }
    const std::optional<BackendUploadResponse> parsed = parse_upload_response(response->body);
    // A body that is not the agreed answer is treated like a transfer that broke.
    if (!parsed) return std::unexpected(from_http_error(CURLE_WEIRD_SERVER_REPLY));
    log::info("upload_response_parsed", {{"filename", filename},
                                         {"file_id", parsed->file_id.value_or("")},
                                         {"original_name", parsed->original_name.value_or("")},
                                         {"size_bytes", parsed->size_bytes.value_or(0)}});
    // The backend's name for the file takes precedence over the local one. The graph is the one
    // asked for, not one read from the answer.
    return UploadResult{
        .file_id = parsed->file_id.value_or(""),
        .filename = parsed->original_name.value_or(filename),
        .size_bytes = parsed->size_bytes.value_or(0),
        .graph_id = std::string(target.label()),
        .node_key = parsed->node_key,
    };
}

// upload_file's work up to its outcome; `sent_whole` as for the last request sent.
asio::awaitable<Result<UploadResult>> prepare_and_send(const HttpClient& http, const std::string& base_url,
                                                       const std::string& access_token, const LocalPath& path,
                                                       const std::optional<std::string>& graph_id,
                                                       const RetryWait& wait, const UploadHooks& hooks,
                                                       const std::string& name, bool& sent_whole) {
    if (const Result<std::uint64_t> valid = validate_file(path); !valid) co_return std::unexpected(valid.error());
    const Result<FileBytes> bytes = read_file_to_send(path);
    if (!bytes) co_return std::unexpected(bytes.error());
    const std::string_view content_type = content_type_for(path.text()).value_or("");
    const UploadTarget target = target_for(graph_id);
    log::info("upload_prepared", {{"filename", name},
                                  {"size_bytes", bytes->view().size()},
                                  {"mime", content_type},
                                  {"graph_id", target.label()}});
    // A caller that recognises the digest can supply an earlier result, which ends the upload
    // without a request. If no digest can be made, the file is simply sent.
    if (hooks.on_content_read) {
        if (const std::optional<ContentDigest> content = digest_of(bytes->view())) {
            if (std::optional<UploadResult> earlier = hooks.on_content_read(*content)) co_return *std::move(earlier);
        }
    }

    const FileToSend file{.bytes = bytes->view(), .name = name, .content_type = content_type};
    for (int attempt = 1;; ++attempt) {
        // Also catches a cancel that came while the file was read or during the wait below.
        if (hooks.cancelled()) co_return std::unexpected(AppError::cancelled(name));
        Result<UploadResult> outcome = upload_once(http, base_url, access_token, file, target, hooks, sent_whole);
        // After a cancel the outcome is returned as it stands, since upload_file decides from
        // sent_whole what becomes of it. The last attempt returns its own error without a further
        // wait.
        if (outcome || hooks.cancelled() || !is_retryable(outcome.error()) || attempt == kMaxAttempts) {
            co_return outcome;
        }
        log::warn("upload_retrying",
                  {{"filename", name}, {"attempt", attempt}, {"message", outcome.error().user_message()}});
        co_await wait(retry_delay_before(attempt + 1));
    }
}

}  // namespace

// Attempts count from 1 and the first has no wait, so the loop asks from 2 upwards: 2 s before the
// second attempt, 5 s before each later one.
std::chrono::milliseconds retry_delay_before(int next_attempt) {
    using namespace std::chrono_literals;
    return next_attempt <= 2 ? 2s : 5s;
}

asio::awaitable<void> wait_on_timer(std::chrono::milliseconds delay) {
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    // Cancellation only cuts the pause short; the next attempt decides.
    std::error_code cancelled;
    // redirect_error stores the error in the variable; without it an interrupted wait would throw
    // out of the coroutine.
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
}

std::string local_file_name(std::string_view path) {
    const std::optional<std::string_view> name = last_path_component(path);
    // The fallback serves a path without a last component as well as a name that is not valid
    // UTF-8.
    if (!name || !is_valid_utf8(*name)) return "unnamed";
    return std::string(*name);
}

Result<FileBytes> read_file_to_send(const LocalPath& path) {
    // One byte above the limit, so that a file just over it can be told from one exactly at it.
    Result<FileBytes> bytes = read_whole_file(path, static_cast<std::size_t>(kMaxUploadBytes) + 1);
    if (!bytes) return bytes;
    // The size is checked again on the bytes actually read, because the file may have changed
    // since validate_file looked at it.
    if (const Result<void> allowed = validate_size(bytes->view().size(), path.text()); !allowed) {
        return std::unexpected(allowed.error());
    }
    return bytes;
}

// Apart from `http`, the arguments are taken by value so that this frame owns them across
// suspensions; prepare_and_send refers into it. The caller must keep the client alive until the
// coroutine has finished.
asio::awaitable<Result<UploadResult>> upload_file(const HttpClient& http, std::string base_url,
                                                  std::string access_token, LocalPath path,
                                                  std::optional<std::string> graph_id, RetryWait wait,
                                                  UploadHooks hooks) {
    const std::string name = local_file_name(path.text());
    bool sent_whole = false;
    Result<UploadResult> outcome =
        co_await prepare_and_send(http, base_url, access_token, path, graph_id, wait, hooks, name, sent_whole);
    // Short of a whole body the backend cannot have kept the file, so after a
    // cancel any failure is the cancel. Once the body was out, the answer is
    // the outcome: the backend may have kept the file.
    if (!outcome && hooks.cancelled() && !sent_whole) co_return std::unexpected(AppError::cancelled(name));
    co_return outcome;
}

}  // namespace corvane::upload_service
