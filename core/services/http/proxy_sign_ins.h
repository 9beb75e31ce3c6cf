#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct ProxyLogin {
    std::string username;
    std::string password;

    bool operator==(const ProxyLogin&) const = default;
};

// "host:port" of a proxy address as curl takes it ("http://proxy.example:3128"),
// the port filled in from the scheme when the address leaves it out: the
// name under which a proxy's credentials are asked for and kept. Empty for
// an address that names no host.
std::string proxy_host_and_port(std::string_view proxy_url);

// The credentials every request gives the proxy it goes through. Read from
// the credential store at most once per proxy (an answer of none too), since
// a batch sends thousands of requests; a new sign-in replaces what was read.
// Used from any thread.
class ProxySignIns {
public:
    using StoredLogin = std::function<std::optional<ProxyLogin>(const std::string& proxy)>;

    void read_stored_with(StoredLogin stored);
    void remember(const std::string& proxy, ProxyLogin login);
    std::optional<ProxyLogin> for_proxy(const std::string& proxy) const;

    // The schemes (curl's CURLAUTH_ bits) to answer a proxy with: any that
    // curl supports (Basic, Digest, NTLM or Negotiate) until the proxy has
    // said which it takes. To learn that, curl sends a request without
    // credentials first, body and all: once known, a proxy that takes only
    // Basic is given it with the first request, and an upload goes out once.
    void offered(const std::string& proxy, unsigned long schemes);
    unsigned long schemes_of(const std::string& proxy) const;

private:
    mutable std::mutex mutex_;
    StoredLogin stored_;
    mutable std::map<std::string, std::optional<ProxyLogin>, std::less<>> known_;
    std::map<std::string, unsigned long, std::less<>> schemes_;
};

}  // namespace corvane
