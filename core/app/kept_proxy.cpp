/*
 * Reads the kept proxy choice from the config directory and passes it to the shared HTTP client.
 */
#include "app/kept_proxy.h"

#include "state/settings_store.h"

namespace corvane {

void use_proxy_choice(AppContext& context, const ProxyChoice& choice) {
    const auto http = context.state.with([](AppState& state) { return state.http_client; });
    // Without a client, or when the state cannot be read, nothing happens.
    if (!http || !*http) return;
    (*http)->proxies().use(choice);
}

void use_kept_proxy_choice(AppContext& context) {
    const auto config_directory = context.state.with([](AppState& state) { return state.config_directory; });
    if (!config_directory || config_directory->empty()) return;
    use_proxy_choice(context, read_proxy_choice(*config_directory));
}

}  // namespace corvane
