#include "services/http/system_proxies.h"

#include <proxy.h>

namespace corvane {

SystemProxies::~SystemProxies() {
    if (factory_) px_proxy_factory_free(factory_);
}

// libproxy's own lock makes one factory safe to ask from several threads.
std::vector<std::string> SystemProxies::for_url(const std::string& url) const {
    std::vector<std::string> proxies;
    pxProxyFactory* const asked = factory();
    if (!asked) return proxies;
    char** found = px_proxy_factory_get_proxies(asked, url.c_str());
    if (!found) return proxies;
    for (char** proxy = found; *proxy; ++proxy) proxies.emplace_back(*proxy);
    px_proxy_factory_free_proxies(found);
    return proxies;
}

pxProxyFactory* SystemProxies::factory() const {
    std::call_once(created_, [this] { factory_ = px_proxy_factory_new(); });
    return factory_;
}

std::shared_ptr<SystemProxies> SystemProxies::for_process() {
    static SystemProxies* const process_wide = new SystemProxies();
    // Sharing no ownership, so that no last holder ever frees it.
    return std::shared_ptr<SystemProxies>(std::shared_ptr<SystemProxies>(), process_wide);
}

}  // namespace corvane
