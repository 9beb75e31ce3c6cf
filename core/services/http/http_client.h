#pragma once

#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"

namespace corvane {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    // Sent back to back after `body`. Views, so that a large upload goes out
    // straight from the one buffer that holds the file; the caller keeps the
    // bytes alive until `send` returns.
    std::vector<std::string_view> body_pieces;
    // When set, told how many bytes of the body have gone out, often while
    // they go and about once a second while nothing moves; answering false
    // aborts the request at once (a transport failure for the caller).
    std::function<bool(std::uint64_t body_bytes_sent)> on_body_sent;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

struct HttpLimits {
    long connect_timeout_seconds = 30;
    long stall_seconds = 120;  // fewer than 1 byte per second for this long
};

// The one HTTP client of the process. Requests made from any thread share its
// connections, DNS answers and TLS sessions. Requests have no overall time
// limit, but a connection that cannot be made in 30 s or a transfer that stops
// moving for 120 s fails as a time-out instead of hanging for ever.
class HttpClient {
public:
    // Responses are read whole into memory; one that grows past this is cut
    // off as a broken transfer rather than exhausting memory.
    static constexpr std::size_t kMaxResponseBody = 16 * 1024 * 1024;

    explicit HttpClient(HttpLimits limits = {});
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Any status is a response; only a transport failure is an error, already
    // converted for the user.
    Result<HttpResponse> send(const HttpRequest& request) const;

private:
    static void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock_shared(CURL*, curl_lock_data data, void* self);

    HttpLimits limits_;
    CURLSH* share_;
    mutable std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;
};

// Header lines and requests every caller builds the same way.
std::string bearer_header(std::string_view access_token);
HttpRequest http_get(std::string url);
HttpRequest json_post(std::string url, std::string json_body);
// A POST with no body and no content type at all.
HttpRequest empty_post(std::string url);

}  // namespace corvane
