#pragma once

#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "services/http/easy_handle_pool.h"
#include "services/http/proxy_resolver.h"
#include "services/http/proxy_sign_ins.h"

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
    // Whether the body of an answer outside 2xx is wanted. A caller that acts
    // on such a status alone stops the transfer as soon as the head is in,
    // so a body that stalls or never ends cannot hold the answer back.
    bool read_failure_body = true;
    // When set, told how many bytes of the body have gone out, often while
    // they go and about once a second while nothing moves; answering false
    // aborts the request at once (a transport failure for the caller).
    std::function<bool(std::uint64_t body_bytes_sent)> on_body_sent;
    // The most bytes a second the body may go out at, averaged over a few
    // seconds; 0 for as fast as the line allows.
    std::uint64_t max_send_bytes_per_second = 0;
};

struct HttpResponse {
    long status = 0;
    // For a status outside 2xx: as much of the body as arrived, which may be
    // nothing, or the first kMaxResponseBody bytes.
    std::string body;
};

struct HttpLimits {
    long connect_timeout_seconds = 30;
    long stall_seconds = 120;  // no byte moving either way for this long
};

// The one HTTP client of the process. Requests made from any thread share its
// DNS answers and TLS sessions; a connection stays with the pooled handle that
// opened it (see EasyHandlePool), so no two threads ever use it at once.
// Requests have no overall time
// limit, but a connection that cannot be made in 30 s or a transfer that stops
// moving for 120 s fails as a time-out instead of hanging for ever.
class HttpClient {
public:
    // Responses are read whole into memory; a 2xx body that grows past this
    // is cut off as a broken transfer rather than exhausting memory.
    static constexpr std::size_t kMaxResponseBody = 16 * 1024 * 1024;

    explicit HttpClient(HttpLimits limits = {},
                        std::shared_ptr<ProxyResolver> proxies = std::make_shared<ProxyResolver>());
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Any status is a response; only a transport failure is an error, already
    // converted for the user, and so is a proxy that wants credentials (a
    // ProxyAuth error naming it), since its 407 is no answer of the server.
    // A status outside 2xx whose head has arrived is the response even when
    // its body then breaks off, stalls or never ends.
    Result<HttpResponse> send(const HttpRequest& request) const;

    // Every request asks it for its way out; the settings change its choice.
    ProxyResolver& proxies() const { return *proxies_; }
    // What every request gives the proxy it goes through, when asked.
    ProxySignIns& proxy_sign_ins() const { return *proxy_sign_ins_; }

private:
    struct ShareDeleter {
        void operator()(CURLSH* share) const { curl_share_cleanup(share); }
    };

    static void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock_shared(CURL*, curl_lock_data data, void* self);

    HttpLimits limits_;
    std::shared_ptr<ProxyResolver> proxies_;
    std::unique_ptr<ProxySignIns> proxy_sign_ins_ = std::make_unique<ProxySignIns>();
    mutable std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;
    std::unique_ptr<CURLSH, ShareDeleter> share_;
    // After the share: its handles must be gone before the share goes.
    mutable EasyHandlePool easy_handles_;
};

// Requests every caller builds the same way.
HttpRequest http_get(std::string url);
HttpRequest json_post(std::string url, std::string json_body);
// A POST with no body and no content type at all.
HttpRequest empty_post(std::string url);

}  // namespace corvane
