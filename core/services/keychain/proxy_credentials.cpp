/*
 * Keeps a proxy's login as one JSON text under one entry, so user name and password are replaced
 * together.
 */
#include "services/keychain/proxy_credentials.h"

#include "json/json.h"

namespace corvane {

// For example, "proxy.example:3128" becomes "proxy proxy.example:3128"; reading and keeping must
// both use this name.
std::string proxy_entry_name(std::string_view proxy) { return "proxy " + std::string(proxy); }

Result<std::optional<ProxyLogin>> read_proxy_login(const CredentialStore& store, std::string_view proxy) {
    const auto secret = store.get_secret(proxy_entry_name(proxy));
    if (!secret) return std::unexpected(secret.error());
    if (!*secret) return std::nullopt;
    // With exceptions off, broken text parses to a discarded value, which is no object and so ends
    // as absent below.
    const Json value = Json::parse(**secret, nullptr, false);
    // The order matters: indexing a const object is only valid for a key that exists.
    if (!value.is_object() || !value.contains("username") || !value.contains("password") ||
        !value["username"].is_string() || !value["password"].is_string()) {
        return std::nullopt;
    }
    return ProxyLogin{value["username"].get<std::string>(), value["password"].get<std::string>()};
}

Result<void> keep_proxy_login(const CredentialStore& store, std::string_view proxy, const ProxyLogin& login) {
    const Json value{{"username", login.username}, {"password", login.password}};
    return store.set_secret(proxy_entry_name(proxy), value.dump());
}

}  // namespace corvane
