#include "services/http/proxy_resolver.h"

#include <array>
#include <string_view>

namespace corvane {
namespace {

bool curl_takes_proxy(std::string_view proxy) {
    constexpr std::array<std::string_view, 6> kSchemes{"http://", "https://", "socks4://",
                                                       "socks4a://", "socks5://", "socks5h://"};
    for (std::string_view scheme : kSchemes) {
        if (proxy.starts_with(scheme)) return true;
    }
    return false;
}

// The first of the desktop's answers that curl can follow. libproxy's plain
// "socks://" asks for version 5 first, which curl would read as version 4.
std::string first_usable_proxy(const std::vector<std::string>& proxies) {
    for (const std::string& proxy : proxies) {
        if (proxy.starts_with("direct://")) return {};
        if (proxy.starts_with("socks://")) return "socks5://" + proxy.substr(8);
        if (curl_takes_proxy(proxy)) return proxy;
    }
    return {};
}

}  // namespace

ProxyResolver::ProxyResolver(std::shared_ptr<const SystemProxies> system) : system_(std::move(system)) {}

void ProxyResolver::use(ProxyChoice choice) {
    const std::lock_guard lock(mutex_);
    choice_ = std::move(choice);
}

ProxyChoice ProxyResolver::choice() const {
    const std::lock_guard lock(mutex_);
    return choice_;
}

// The desktop's answer already left out the hosts its own settings reach
// directly, and curl is told no list of its own, so that a NO_PROXY in the
// environment cannot overrule a GNOME or PAC setting.
ProxyRoute ProxyResolver::route_for(const std::string& url) const {
    const ProxyChoice current = choice();
    switch (current.mode) {
        case ProxyMode::none: return {};
        case ProxyMode::manual: return ProxyRoute{current.url, current.no_proxy};
        case ProxyMode::system: break;
    }
    return ProxyRoute{first_usable_proxy(system_->for_url(url)), {}};
}

}  // namespace corvane
