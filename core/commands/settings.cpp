/*
 * Reads and changes the settings kept for an account, and falls back to the proxy choice alone
 * when nobody is signed in. Both entry points first resolve the account together with its folder;
 * the sign-in error selects the signed-out path, while other errors go back to the caller. A
 * change is parsed whole, then start-at-login is applied, then the store is written, and only
 * after that does the running program take up new folders or a new proxy. Successful answers pass
 * through one function that carries the set-aside flag kept in the shared state.
 */
#include "commands/settings.h"

#include "app/kept_proxy.h"
#include "app/watched_account.h"
#include "app/login_item.h"
#include "commands/auth.h"
#include "commands/signed_in_account.h"

namespace corvane::commands {
namespace {

AppError not_a_setting(const std::string& key) {
    return AppError::validation("There is no setting named \"" + key + "\".", key);
}

// Takes JSON true and false only: 1 or "true" is refused rather than converted.
Result<bool> setting_flag(const std::string& key, const Json& value) {
    if (!value.is_boolean()) {
        return std::unexpected(AppError::validation("The setting \"" + key + "\" must be true or false.", key));
    }
    return value.get<bool>();
}

Result<std::vector<WatchedFolder>> setting_folders(const std::string& key, const Json& value) {
    std::optional<std::vector<WatchedFolder>> folders = watched_folders_from(value);
    if (!folders) {
        return std::unexpected(AppError::validation(
            "The setting \"" + key + "\" must be a list of folders, each with an absolute \"path\" and a \"graphId\".",
            key));
    }
    return *std::move(folders);
}

Result<ProxyChoice> setting_proxy(const std::string& key, const Json& value) {
    std::optional<ProxyChoice> choice = proxy_choice_from(value);
    if (!choice) {
        return std::unexpected(AppError::validation(
            "The setting \"" + key +
                "\" must be {\"mode\": \"system\", \"manual\" or \"none\", \"url\", \"noProxy\"}, with the url "
                "written as http://, https:// or socks5:// and a host and port only.",
            key));
    }
    return *std::move(choice);
}

// The test is on the optional, not on the number in it, so a limit of 0 passes as a value of its
// own.
Result<std::uint64_t> setting_upload_limit(const std::string& key, const Json& value) {
    const std::optional<std::uint64_t> limit = upload_limit_from(value);
    if (!limit) {
        return std::unexpected(AppError::validation("The setting \"" + key +
                                                        "\" must be a whole number of KB/s from 0 (no limit) to " +
                                                        std::to_string(kMaxUploadLimitKBps) + ".",
                                                    key));
    }
    return *limit;
}

// Builds the change in memory and returns at the first bad key, so a request with one good and one
// bad key changes nothing. Fields whose keys are absent stay empty, which later steps read as
// "leave as it is".
Result<SettingsChange> settings_change_from(const Json& changes) {
    SettingsChange change;
    for (const auto& [key, value] : changes.items()) {
        if (key == kWatchedFoldersKey) {
            auto folders = setting_folders(key, value);
            if (!folders) return std::unexpected(folders.error());
            change.watched_folders = *std::move(folders);
        } else if (key == kKeepRunningInTrayKey || key == kStartAtLoginKey) {
            const Result<bool> flag = setting_flag(key, value);
            if (!flag) return std::unexpected(flag.error());
            (key == kStartAtLoginKey ? change.start_at_login : change.keep_running_in_tray) = *flag;
        } else if (key == kProxyKey) {
            Result<ProxyChoice> proxy = setting_proxy(key, value);
            if (!proxy) return std::unexpected(proxy.error());
            change.proxy = *std::move(proxy);
        } else if (key == kUploadLimitKBpsKey) {
            const Result<std::uint64_t> limit = setting_upload_limit(key, value);
            if (!limit) return std::unexpected(limit.error());
            change.upload_limit_kbps = *limit;
        } else {
            return std::unexpected(not_a_setting(key));
        }
    }
    return change;
}

// Once a read of this run has set the file aside, every answer says so.
Result<SettingsAnswer> answer_from(AppContext& context, SettingsRead read) {
    // The flag is merged and read back under one lock. It only ever turns on: after a read that
    // found the file unreadable, a later read with false still gives true || false, so the answer
    // keeps saying so.
    const auto set_aside = context.state.with([found_now = read.set_aside](AppState& state) {
        state.settings_set_aside = state.settings_set_aside || found_now;
        return state.settings_set_aside;
    });
    if (!set_aside) return std::unexpected(set_aside.error());
    return SettingsAnswer{std::move(read.settings), *set_aside};
}

// Before the choice is kept, so that a kept "on" means an entry was written.
Result<void> apply_start_at_login(SharedState& state, const SettingsChange& change) {
    // An empty field means the request did not name the setting. A present false goes on, since
    // switching off has to reach the login item too.
    if (!change.start_at_login) return {};
    // The login item is fetched under the lock but called after it is released, so the state is
    // not held during the system call.
    const auto login_item = state.with([](AppState& s) { return s.login_item; });
    if (!login_item) return std::unexpected(login_item.error());
    if (!*login_item) return {};
    const Result<void> applied = (*login_item)->set_enabled(*change.start_at_login);
    if (!applied) {
        return std::unexpected(AppError::validation(
            "Could not change how Corvane starts at login: " + applied.error().user_message(),
            std::string(kStartAtLoginKey)));
    }
    return {};
}

Result<std::filesystem::path> settings_directory(SharedState& state) {
    return state.with([](AppState& current) { return current.config_directory; });
}

Result<SettingsAnswer> proxy_answer_from(AppContext& context, SettingsRead read) {
    Result<SettingsAnswer> answer = answer_from(context, std::move(read));
    if (answer) answer->proxy_only = true;
    return answer;
}

Result<SettingsAnswer> signed_out_settings(AppContext& context) {
    const Result<std::filesystem::path> directory = settings_directory(context.state);
    if (!directory) return std::unexpected(directory.error());
    // With no folder to read from, the answer is made of default settings instead of an error.
    if (directory->empty()) return proxy_answer_from(context, SettingsRead{});
    Result<SettingsRead> read = read_proxy_setting(*directory);
    if (!read) return std::unexpected(read.error());
    return proxy_answer_from(context, *std::move(read));
}

// Exactly one key, and that key the proxy: a request that adds any other setting to it does not
// qualify and needs a signed-in account.
bool changes_proxy_alone(const Json& changes) { return changes.size() == 1 && changes.contains(kProxyKey); }

// Relies on the caller having checked that the proxy is the only key. Parsing then either fails or
// fills change->proxy, which is why it is dereferenced below without a test.
Result<SettingsAnswer> change_proxy_signed_out(AppContext& context, const Json& changes) {
    const Result<SettingsChange> change = settings_change_from(changes);
    if (!change) return std::unexpected(change.error());
    const Result<std::filesystem::path> directory = settings_directory(context.state);
    if (!directory) return std::unexpected(directory.error());
    if (directory->empty()) return std::unexpected(AppError::internal("There is no folder to keep settings in."));
    Result<SettingsRead> changed = change_proxy_setting(*directory, *change->proxy);
    if (!changed) return std::unexpected(changed.error());
    // The stored choice is put to use only once the write has succeeded, so a failed write leaves
    // the running proxy as it was.
    use_proxy_choice(context, changed->settings.proxy);
    return proxy_answer_from(context, *std::move(changed));
}

}  // namespace

void to_json(Json& json, const SettingsAnswer& answer) {
    // When signed out the other fields hold mere defaults, so they are left out rather than shown
    // as somebody's choices.
    json = answer.proxy_only ? Json{{kProxyKey, answer.settings.proxy}} : Json(answer.settings);
    if (answer.set_aside) json["setAside"] = true;
}

Result<SettingsAnswer> get_settings(AppContext& context) {
    const Result<SignedInFolder> owner = signed_in_folder(context.state, &AppState::config_directory);
    // Comparing with the exact sign-in error separates "nobody is signed in" from a state that
    // could not be read, which must not pass for signed out.
    if (!owner && owner.error() == sign_in_again()) return signed_out_settings(context);
    if (!owner) return std::unexpected(owner.error());
    if (owner->directory.empty()) return answer_from(context, SettingsRead{});
    Result<SettingsRead> read = read_account_settings(owner->directory, owner->account);
    if (!read) return std::unexpected(read.error());
    return answer_from(context, *std::move(read));
}

Result<SettingsAnswer> update_settings(AppContext& context, binding::JsonObject changes) {
    const Result<SignedInFolder> owner = signed_in_folder(context.state, &AppState::config_directory);
    if (!owner && owner.error() == sign_in_again() && changes_proxy_alone(changes.value)) {
        return change_proxy_signed_out(context, changes.value);
    }
    if (!owner) return std::unexpected(owner.error());
    // Parsing comes before the folder check and every side effect, so a bad key is reported even
    // where nothing can be kept.
    const Result<SettingsChange> change = settings_change_from(changes.value);
    if (!change) return std::unexpected(change.error());
    if (owner->directory.empty()) return std::unexpected(AppError::internal("There is no folder to keep settings in."));
    if (const Result<void> applied = apply_start_at_login(context.state, *change); !applied) {
        return std::unexpected(applied.error());
    }
    // The result has two layers: an error means the change failed, while an empty optional means
    // the predicate found the account no longer signed in and the write was dropped.
    Result<std::optional<SettingsRead>> changed = change_account_settings(
        owner->directory, owner->account, *change, while_signed_in_as(context.state, owner->account));
    if (!changed) return std::unexpected(changed.error());
    // Signed out meanwhile: the change was that account's, and it has gone.
    if (!*changed) return std::unexpected(sign_in_again());
    // Folders added are looked through and watched, folders removed let go.
    if (change->watched_folders) follow_signed_in_account(context);
    // Runs only when the request named the proxy, so changing another setting does not disturb the
    // connection in use.
    if (change->proxy) use_proxy_choice(context, (*changed)->settings.proxy);
    return answer_from(context, **std::move(changed));
}

}  // namespace corvane::commands
