/*
 * Moves a proxy choice into the HTTP client held in the shared state, either as the caller gives
 * it or as the signed-in account's settings hold it.
 */
#include "app/account_proxy.h"

#include "log/log.h"
#include "state/settings_store.h"

namespace corvane {

void use_proxy_choice(AppContext& context, const ProxyChoice& choice) {
    const auto http = context.state.with([](AppState& state) { return state.http_client; });
    if (!http || !*http) return;
    (*http)->proxies().use(choice);
}

void use_signed_in_account_proxy(AppContext& context) {
    struct Owner {
        std::string account;
        std::filesystem::path config_directory;
    };
    // Both values are copied out in one call, so account and directory belong together and the
    // disk is read after `with` has returned.
    const auto owner = context.state.with([](AppState& state) -> std::optional<Owner> {
        if (!state.session) return std::nullopt;
        return Owner{state.session->user_id, state.config_directory};
    });
    // `with` and its lambda can each yield nothing, hence two tests.
    if (!owner || !*owner || (*owner)->config_directory.empty()) return;
    const Result<SettingsRead> read = read_account_settings((*owner)->config_directory, (*owner)->account);
    if (!read) {
        log::warn("proxy_setting_unread", {{"message", read.error().user_message()}});
        return;
    }
    use_proxy_choice(context, read->settings.proxy);
}

}  // namespace corvane
