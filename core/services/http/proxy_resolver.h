#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "services/http/proxy_choice.h"
#include "services/http/system_proxies.h"

namespace corvane {

// Where one request goes out, in the form curl's options take it.
struct ProxyRoute {
    std::string proxy;     // empty: straight to the server
    std::string no_proxy;  // hosts curl reaches directly even so

    bool operator==(const ProxyRoute&) const = default;
};

// Decides the proxy of every request from the user's choice, asking the
// desktop per URL in the "system" mode (a PAC file may send each host its
// own way). The choice can change while requests run, from any thread.
class ProxyResolver {
public:
    explicit ProxyResolver(std::shared_ptr<const SystemProxies> system = SystemProxies::for_process());

    void use(ProxyChoice choice);
    ProxyChoice choice() const;

    ProxyRoute route_for(const std::string& url) const;

private:
    std::shared_ptr<const SystemProxies> system_;
    mutable std::mutex mutex_;
    ProxyChoice choice_;
};

}  // namespace corvane
