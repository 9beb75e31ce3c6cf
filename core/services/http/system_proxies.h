#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pxProxyFactory_;

namespace corvane {

// The desktop's proxy configuration as libproxy reads it: the environment's
// variables, GNOME's or KDE's settings, a PAC file or WPAD. libproxy keeps
// what it read and the PAC file between questions, so one lives as long as
// the process; its questions may come from any thread. Reading the
// desktop's settings and loading the PAC engine takes tens of milliseconds,
// so it waits for the first question: a process that never asks the desktop
// (a proxy the user chose, or no request at all) never pays for it.
class SystemProxies {
public:
    SystemProxies() = default;
    ~SystemProxies();
    SystemProxies(const SystemProxies&) = delete;
    SystemProxies& operator=(const SystemProxies&) = delete;

    // The proxies for `url`, best first, as libproxy writes them
    // ("http://host:port", "socks5://host:port", "direct://" for none);
    // empty when libproxy could not tell.
    std::vector<std::string> for_url(const std::string& url) const;

    // The one the process asks all its life. It is never freed: the engine
    // libproxy runs PAC files in cannot be started a second time in one
    // process, nor be torn down at exit while its threads still run.
    static std::shared_ptr<SystemProxies> for_process();

private:
    pxProxyFactory_* factory() const;

    mutable std::once_flag created_;
    mutable pxProxyFactory_* factory_ = nullptr;
};

}  // namespace corvane
