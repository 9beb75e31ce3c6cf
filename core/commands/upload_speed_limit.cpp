#include "commands/upload_speed_limit.h"

#include "commands/signed_in_account.h"
#include "log/log.h"
#include "state/settings_store.h"

namespace corvane::commands {

namespace {
constexpr std::uint64_t kBytesPerKB = 1000;  // the page's sizes are decimal too
}  // namespace

std::uint64_t upload_send_cap(AppContext& context) {
    const Result<SignedInFolder> owner = signed_in_folder(context.state, &AppState::config_directory);
    if (!owner || owner->directory.empty()) return 0;
    const Result<SettingsRead> read = read_account_settings(owner->directory, owner->account);
    // Settings that cannot be read have no cap to keep; the upload goes on
    // rather than failing for a preference.
    if (!read) {
        log::warn("upload_limit_unreadable", {{"message", read.error().user_message()}});
        return 0;
    }
    return read->settings.upload_limit_kbps * kBytesPerKB;
}

}  // namespace corvane::commands
