/*
 * Answers a close request on a spawned task by hiding the window or exiting, reading the account's
 * settings afresh for each request, so a changed choice applies at the next close.
 */
#include "app/window_close.h"

#include "commands/signed_in_account.h"
#include "log/log.h"
#include "state/settings_store.h"

namespace corvane {

bool keeps_running_in_tray(SharedState& state) {
    const Result<commands::SignedInFolder> owner = commands::signed_in_folder(state, &AppState::config_directory);
    // An empty directory leaves no settings file to read, so the answer is to quit.
    if (!owner || owner->directory.empty()) return false;
    const Result<SettingsRead> read = read_account_settings(owner->directory, owner->account);
    if (!read) {
        log::warn("close_settings_unreadable", {{"error", read.error().user_message()}});
        return false;
    }
    return read->settings.keep_running_in_tray;
}

void handle_close_requested(AppContext& context) {
    context.runtime.spawn([&context] {
        MainWindow* window = context.app.main_window();
        // Without a window there is nothing to hide, so the app exits and the settings are not
        // read.
        if (window != nullptr && keeps_running_in_tray(context.state)) {
            log::info("main_window_closed_hidden");
            (void)window->hide();
            return;
        }
        log::info("main_window_closed_exiting");
        context.app.exit(0);
    });
}

}  // namespace corvane
