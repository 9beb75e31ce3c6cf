#include "services/http/http_client.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "errors/conversions.h"
#include "log/log.h"

namespace corvane {
namespace {

struct BodyReader {
    const std::vector<std::string_view>* pieces;
    std::size_t piece = 0;
    std::size_t offset = 0;
};

std::size_t read_body(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& reader = *static_cast<BodyReader*>(user);
    const std::size_t capacity = size * count;
    std::size_t filled = 0;
    while (filled < capacity && reader.piece < reader.pieces->size()) {
        const std::string_view piece = (*reader.pieces)[reader.piece];
        const std::size_t take = std::min(capacity - filled, piece.size() - reader.offset);
        std::copy_n(piece.data() + reader.offset, take, buffer + filled);
        filled += take;
        reader.offset += take;
        if (reader.offset == piece.size()) {
            ++reader.piece;
            reader.offset = 0;
        }
    }
    return filled;
}

// A proxy that asks for credentials makes curl send the request a second
// time with them, body and all.
int rewind_body(void* user, curl_off_t offset, int origin) {
    auto& reader = *static_cast<BodyReader*>(user);
    if (origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
    reader.piece = 0;
    reader.offset = 0;
    return CURL_SEEKFUNC_OK;
}

constexpr long kUnauthorized = 401;
constexpr long kProxyAuthenticationRequired = 407;

bool is_success(long status) { return status >= 200 && status <= 299; }

// What one request has received so far, as the callbacks see it.
struct Transfer {
    CURL* easy;
    bool read_failure_body;
    HttpResponse response;
    // The final status line and its header lines are in: from here on the
    // status is the answer, whatever becomes of the body.
    bool head_complete = false;
};

std::size_t collect_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (transfer.head_complete || (line != "\r\n" && line != "\n")) return bytes;

    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return bytes;  // an interim answer; the real one follows
    // curl may answer a proxy's demand with credentials and ask again; a 407
    // that stays is turned into its own error once the transfer ends.
    if (status == kProxyAuthenticationRequired) return bytes;
    transfer.response.status = status;
    transfer.head_complete = true;
    if (!is_success(status) && !transfer.read_failure_body) return 0;  // curl stops with a write error
    return bytes;
}

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& body = static_cast<Transfer*>(user)->response.body;
    const std::size_t bytes = size * count;
    if (body.size() + bytes > HttpClient::kMaxResponseBody) return 0;  // curl reports a write error
    body.append(data, bytes);
    return bytes;
}

// curl keeps a capped body's average down by sending one buffer at a time
// and then holding back until the average is under the cap again. A smaller
// buffer keeps those pauses and bursts short, so the line is used evenly;
// curl takes no less than 16 KB.
constexpr curl_off_t kMinUploadBuffer = 16 * 1024;
constexpr curl_off_t kDefaultUploadBuffer = 64 * 1024;  // curl's own

curl_off_t upload_buffer_for(std::uint64_t max_send_bytes_per_second) {
    if (max_send_bytes_per_second == 0) return kDefaultUploadBuffer;
    const auto quarter_second = static_cast<curl_off_t>(max_send_bytes_per_second / 4);
    return std::clamp(quarter_second, kMinUploadBuffer, kDefaultUploadBuffer);
}

// The longest curl itself keeps a capped body from moving: one buffer's
// worth at the cap, and a second for the once-a-second progress calls. A
// silence that long is the cap at work, not a stall.
std::chrono::seconds longest_hold_back(std::uint64_t max_send_bytes_per_second) {
    if (max_send_bytes_per_second == 0) return std::chrono::seconds(0);
    const auto buffer = static_cast<std::uint64_t>(upload_buffer_for(max_send_bytes_per_second));
    const std::uint64_t whole_seconds = (buffer + max_send_bytes_per_second - 1) / max_send_bytes_per_second;
    return std::chrono::seconds(whole_seconds + 1);
}

// curl's own low-speed check judges a stall by the average speed over several
// seconds, so a request that sent a body was found stalled well after the
// limit. Here a stall is exactly the limit's time without a byte moving
// either way, whatever the speed before (plus, for a capped body, the
// pauses the cap itself makes).
struct TransferWatch {
    std::chrono::seconds stall_limit;
    const std::function<bool(std::uint64_t)>* on_body_sent;
    std::chrono::steady_clock::time_point last_move = std::chrono::steady_clock::now();
    curl_off_t bytes_moved = 0;
    bool stalled = false;
};

int watch_transfer(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto& watch = *static_cast<TransferWatch*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (downloaded + uploaded != watch.bytes_moved) {
        watch.bytes_moved = downloaded + uploaded;
        watch.last_move = now;
    } else if (now - watch.last_move >= watch.stall_limit) {
        watch.stalled = true;
        return 1;
    }
    if (watch.on_body_sent && !(*watch.on_body_sent)(static_cast<std::uint64_t>(uploaded))) return 1;
    return 0;
}

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Given to every request, none too, as a pooled handle keeps what the
// request before it was given.
void give_proxy_login(CURL* handle, const std::optional<ProxyLogin>& login, unsigned long schemes) {
    curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, login ? login->username.c_str() : nullptr);
    curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, login ? login->password.c_str() : nullptr);
    curl_easy_setopt(handle, CURLOPT_PROXYAUTH, login ? schemes : CURLAUTH_BASIC);
}

// With a proxy in the way, no connection made means none to the proxy (a
// proxy that cannot reach the server answers itself): the log names it.
bool proxy_unreachable(CURLcode result) {
    return result == CURLE_COULDNT_RESOLVE_PROXY || result == CURLE_COULDNT_CONNECT;
}

void initialise_curl_once() {
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)initialised;
}

}  // namespace

HttpClient::HttpClient(HttpLimits limits, std::shared_ptr<ProxyResolver> proxies)
    : limits_(limits), proxies_(std::move(proxies)) {
    initialise_curl_once();
    share_.reset(curl_share_init());
    CURLSH* share = share_.get();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &HttpClient::lock_shared);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &HttpClient::unlock_shared);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Connections are not shared: curl does not support one connection cache
    // used from several threads. Each pooled handle keeps its own instead.
}

HttpClient::~HttpClient() = default;

void HttpClient::lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<HttpClient*>(self)->share_locks_[data].lock();
}

void HttpClient::unlock_shared(CURL*, curl_lock_data data, void* self) {
    static_cast<HttpClient*>(self)->share_locks_[data].unlock();
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
    EasyHandle easy = easy_handles_.take();
    if (!easy) return std::unexpected(from_http_error(CURLE_OUT_OF_MEMORY));
    CURL* handle = easy.get();

    curl_slist* raw_headers = nullptr;
    for (const std::string& header : request.headers) raw_headers = curl_slist_append(raw_headers, header.c_str());
    // Without this curl pauses up to a second before a large body, waiting for
    // an interim answer that many servers never send.
    raw_headers = curl_slist_append(raw_headers, "Expect:");
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(raw_headers);

    Transfer transfer{.easy = handle, .read_failure_body = request.read_failure_body, .response = {}};
    std::vector<std::string_view> body{request.body};
    body.insert(body.end(), request.body_pieces.begin(), request.body_pieces.end());
    BodyReader reader{&body};
    curl_off_t body_size = 0;
    for (std::string_view piece : body) body_size += static_cast<curl_off_t>(piece.size());

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // Always set, an empty one too: curl would otherwise fall back on the
    // environment's variables and overrule the choice made here.
    const ProxyRoute route = proxies_->route_for(request.url);
    curl_easy_setopt(handle, CURLOPT_PROXY, route.proxy.c_str());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, route.no_proxy.c_str());
    const std::string proxy = route.proxy.empty() ? std::string() : proxy_host_and_port(route.proxy);
    const std::optional<ProxyLogin> proxy_login =
        proxy.empty() ? std::nullopt : proxy_sign_ins_->for_proxy(proxy);
    give_proxy_login(handle, proxy_login, proxy.empty() ? CURLAUTH_ANY : proxy_sign_ins_->schemes_of(proxy));
    curl_easy_setopt(handle, CURLOPT_SHARE, share_.get());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits_.connect_timeout_seconds);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &collect_header_line);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    if (request.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, body_size);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &read_body);
        curl_easy_setopt(handle, CURLOPT_READDATA, &reader);
        curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, &rewind_body);
        curl_easy_setopt(handle, CURLOPT_SEEKDATA, &reader);
    } else if (request.method != "GET") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(request.max_send_bytes_per_second));
    // Set for every request: a pooled handle must not keep the smaller
    // buffer an earlier capped request asked for.
    curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE,
                     static_cast<long>(upload_buffer_for(request.max_send_bytes_per_second)));
    TransferWatch watch{.stall_limit = std::chrono::seconds(limits_.stall_seconds) +
                                       longest_hold_back(request.max_send_bytes_per_second),
                        .on_body_sent = request.on_body_sent ? &request.on_body_sent : nullptr};
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &watch_transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &watch);

    CURLcode result = curl_easy_perform(handle);
    if (watch.stalled) result = CURLE_OPERATION_TIMEDOUT;
    HttpResponse& response = transfer.response;
    if (!transfer.head_complete) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    long tunnel_status = 0;
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &tunnel_status);
    long schemes_offered = 0;
    curl_easy_getinfo(handle, CURLINFO_PROXYAUTH_AVAIL, &schemes_offered);
    if (proxy_login && schemes_offered != 0) {
        proxy_sign_ins_->offered(proxy, static_cast<unsigned long>(schemes_offered));
    }
    easy_handles_.give_back(std::move(easy));

    // The proxy's 407 comes either to the tunnel it was asked to open (https)
    // or as the answer to a request it forwards (http). Some proxies (tinyproxy
    // among them) answer credentials they refuse with 401; to a tunnel that is
    // still the proxy's answer, while through a forwarded request a 401 may be
    // the server's own and is left to it.
    const bool tunnel_refused = tunnel_status == kProxyAuthenticationRequired || tunnel_status == kUnauthorized;
    if (!proxy.empty() && (tunnel_refused || response.status == kProxyAuthenticationRequired)) {
        log::warn("proxy_sign_in_required", {{"proxy", proxy}, {"refused", proxy_login ? "true" : "false"}});
        return std::unexpected(AppError::proxy_sign_in(proxy, proxy_login.has_value()));
    }
    if (!proxy.empty() && proxy_unreachable(result)) {
        log::warn("proxy_unreachable", {{"proxy", proxy}, {"reason", curl_easy_strerror(result)}});
    }

    // A server may answer (413 is the usual case) and close before it has read
    // the whole body: the answer it gave is the outcome, not the reset.
    const bool answered_early = result == CURLE_SEND_ERROR && response.status != 0;
    const bool failure_status_arrived = transfer.head_complete && !is_success(response.status);
    if (result != CURLE_OK && !answered_early && !failure_status_arrived) {
        return std::unexpected(from_http_error(result));
    }
    return std::move(response);
}

HttpRequest http_get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest json_post(std::string url, std::string json_body) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers.push_back("Content-Type: application/json");
    request.body = std::move(json_body);
    return request;
}

HttpRequest empty_post(std::string url) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    // Otherwise curl labels the empty body as a form.
    request.headers.push_back("Content-Type:");
    return request;
}

}  // namespace corvane
