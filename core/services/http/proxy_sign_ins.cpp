#include "services/http/proxy_sign_ins.h"

#include <curl/curl.h>

#include <memory>

namespace corvane {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct UrlPartFree {
    void operator()(char* part) const { curl_free(part); }
};

std::string url_part(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, CURLU_DEFAULT_PORT) != CURLUE_OK) return {};
    const std::unique_ptr<char, UrlPartFree> part(raw);
    return part.get();
}

}  // namespace

std::string proxy_host_and_port(std::string_view proxy_url) {
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    const std::string text(proxy_url);
    // libproxy and the user may leave the scheme out (curl's own default for
    // a proxy is http), and socks5 is no scheme of a URL curl fetches.
    constexpr unsigned int kFlags = CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME;
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), kFlags) != CURLUE_OK) return {};
    const std::string host = url_part(url.get(), CURLUPART_HOST);
    const std::string port = url_part(url.get(), CURLUPART_PORT);
    if (host.empty() || port.empty()) return {};
    return host + ":" + port;
}

void ProxySignIns::read_stored_with(StoredLogin stored) {
    const std::lock_guard lock(mutex_);
    stored_ = std::move(stored);
    known_.clear();
}

void ProxySignIns::remember(const std::string& proxy, ProxyLogin login) {
    const std::lock_guard lock(mutex_);
    known_[proxy] = std::move(login);
}

std::optional<ProxyLogin> ProxySignIns::for_proxy(const std::string& proxy) const {
    StoredLogin stored;
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = known_.find(proxy); found != known_.end()) return found->second;
        stored = stored_;
    }
    // The store is asked without the lock: it may take a while, or ask the
    // desktop to unlock a keyring.
    std::optional<ProxyLogin> login = stored ? stored(proxy) : std::nullopt;
    const std::lock_guard lock(mutex_);
    // A sign-in that came in meanwhile wins over the older stored one.
    return known_.try_emplace(proxy, std::move(login)).first->second;
}

void ProxySignIns::offered(const std::string& proxy, unsigned long schemes) {
    const std::lock_guard lock(mutex_);
    schemes_[proxy] = schemes & CURLAUTH_ANY;
}

unsigned long ProxySignIns::schemes_of(const std::string& proxy) const {
    const std::lock_guard lock(mutex_);
    const auto found = schemes_.find(proxy);
    return found != schemes_.end() && found->second != 0 ? found->second : CURLAUTH_ANY;
}

}  // namespace corvane
