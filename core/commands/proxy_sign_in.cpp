#include "commands/proxy_sign_in.h"

#include "log/log.h"
#include "services/keychain/proxy_credentials.h"

namespace corvane::commands {

Result<void> set_proxy_credentials(AppContext& context, std::string proxy, std::string username,
                                   std::string password) {
    // The name becomes part of the entry's name in the store: only the form
    // the core itself gives the page is taken.
    if (proxy.empty() || proxy_host_and_port(proxy) != proxy) {
        return std::unexpected(AppError::validation("This is not a proxy's address.", "proxy"));
    }
    if (username.empty()) return std::unexpected(AppError::validation("Enter the proxy's user name.", "username"));

    ProxyLogin login{std::move(username), std::move(password)};
    if (auto kept = keep_proxy_login(context.credentials, proxy, login); !kept) {
        log::warn("proxy_credentials_not_kept", {{"proxy", proxy}, {"message", kept.error().user_message()}});
        return kept;
    }
    const auto http = context.state.with([](AppState& state) { return state.http_client; });
    if (http && *http) (*http)->proxy_sign_ins().remember(proxy, std::move(login));
    log::info("proxy_credentials_kept", {{"proxy", proxy}});
    return {};
}

}  // namespace corvane::commands
