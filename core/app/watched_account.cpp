/*
 * Gives the watching a function that works out the plan when it is called, so the plan follows
 * whoever is signed in at that moment, not at registration.
 */
#include "app/watched_account.h"

#include "app/folder_watching.h"
#include "log/log.h"
#include "state/settings_store.h"

namespace corvane {

void follow_signed_in_account(AppContext& context) {
    if (context.watching == nullptr) return;
    context.watching->follow([&context]() -> std::optional<WatchPlan> {
        struct Owner {
            std::string account;
            std::filesystem::path config_directory;
            std::filesystem::path state_directory;
        };
        // Account and directories are copied out together, so they match, and the settings file is
        // read after this call returns.
        const auto owner = context.state.with([](AppState& state) -> std::optional<Owner> {
            if (!state.session) return std::nullopt;
            return Owner{state.session->user_id, state.config_directory, state.state_directory};
        });
        // The outer value is missing when the state could not be reached, the inner when nobody is
        // signed in.
        if (!owner || !*owner) return std::nullopt;
        WatchPlan plan{(*owner)->account, {}, (*owner)->state_directory};
        // From here on the account is known, so a failure yields a plan without folders, not none.
        if ((*owner)->config_directory.empty()) return plan;
        Result<SettingsRead> read = read_account_settings((*owner)->config_directory, plan.account);
        if (!read) {
            log::warn("watched_folders_unread", {{"message", read.error().user_message()}});
            return plan;
        }
        // The view learns from the state that the file was set aside, as
        // this read may be the one that did it.
        if (read->set_aside) (void)context.state.with([](AppState& state) { state.settings_set_aside = true; });
        plan.folders = std::move(read->settings.watched_folders);
        return plan;
    });
}

}  // namespace corvane
