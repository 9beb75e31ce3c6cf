#include "state/settings_store.h"

#include "errors/conversions.h"
#include "files/directory.h"
#include "files/kept_file.h"
#include "json/strict_json.h"
#include "log/log.h"

namespace corvane {
namespace {

bool is_folder_path(const std::string& text) {
    return std::filesystem::path(text).is_absolute() && text.find('\0') == std::string::npos;
}

std::optional<WatchedFolder> watched_folder_from(const Json& item) {
    if (!item.is_object() || item.size() != 2) return std::nullopt;
    const auto path = item.find("path");
    const auto graph_id = item.find("graphId");
    if (path == item.end() || !path->is_string() || graph_id == item.end() || !graph_id->is_string()) {
        return std::nullopt;
    }
    WatchedFolder folder{path->get<std::string>(), graph_id->get<std::string>()};
    if (!is_folder_path(folder.path) || folder.graph_id.empty()) return std::nullopt;
    return folder;
}

std::optional<bool> optional_flag(const Json& entry, std::string_view key, bool fallback) {
    const auto found = entry.find(key);
    if (found == entry.end()) return fallback;
    if (!found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

// A key this version does not know is one a later version added: it is
// passed over here and kept in the file by a change.
std::optional<AccountSettings> account_settings_from(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    AccountSettings settings;
    if (const auto folders = entry.find(kWatchedFoldersKey); folders != entry.end()) {
        std::optional<std::vector<WatchedFolder>> read = watched_folders_from(*folders);
        if (!read) return std::nullopt;
        settings.watched_folders = *std::move(read);
    }
    const std::optional<bool> tray = optional_flag(entry, kKeepRunningInTrayKey, settings.keep_running_in_tray);
    const std::optional<bool> login = optional_flag(entry, kStartAtLoginKey, settings.start_at_login);
    if (!tray || !login) return std::nullopt;
    settings.keep_running_in_tray = *tray;
    settings.start_at_login = *login;
    if (const auto limit = entry.find(kUploadLimitKBpsKey); limit != entry.end()) {
        const std::optional<std::uint64_t> read = upload_limit_from(*limit);
        if (!read) return std::nullopt;
        settings.upload_limit_kbps = *read;
    }
    return settings;
}

Json empty_settings_document() {
    return Json{{"version", kSettingsVersion}, {"accounts", Json::object()}};
}

// The whole file when it is one this version can keep whole: every account
// entry readable, so that a change to one account never drops another's.
std::optional<Json> settings_document_from(std::string_view text) {
    std::optional<Json> document = parse_strict_json(text);
    if (!document || !document->is_object()) return std::nullopt;
    const auto version = document->find("version");
    if (version == document->end() || as_unsigned_integer(*version) != kSettingsVersion) return std::nullopt;
    const auto accounts = document->find("accounts");
    if (accounts == document->end() || !accounts->is_object()) return std::nullopt;
    for (const auto& entry : accounts->items()) {
        if (!account_settings_from(entry.value())) return std::nullopt;
    }
    if (const auto proxy = document->find(kProxyKey); proxy != document->end() && !proxy_choice_from(*proxy)) {
        return std::nullopt;
    }
    return document;
}

struct SettingsDocument {
    Json json;
    bool set_aside = false;
};

// The file as it stands, read under the folder's lock. One that cannot be
// read is renamed, replacing an older one set aside, so that a later write
// does not destroy what the user may still want back.
Result<SettingsDocument> load_settings_document(const std::filesystem::path& directory) {
    const std::filesystem::path file = directory / kSettingsFileName;
    std::error_code error;
    if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found) {
        return SettingsDocument{empty_settings_document()};
    }
    // One that cannot even be opened (a link among them) reads as no text,
    // and goes aside too.
    const std::string text = read_kept_file(directory, kSettingsFileName).value_or(std::string());
    if (std::optional<Json> document = settings_document_from(text)) return SettingsDocument{*document};
    std::filesystem::rename(file, directory / kSetAsideSettingsFileName, error);
    if (error) {
        log::warn("settings_unreadable_not_set_aside", {{"message", error.message()}});
        return std::unexpected(from_io_error(error));
    }
    log::warn("settings_unreadable_set_aside", {{"file", kSetAsideSettingsFileName}});
    return SettingsDocument{empty_settings_document(), true};
}

// The way out is the machine's, not an account's: a session restored at
// start, before any account is known, needs it as much as a sign-in does.
ProxyChoice proxy_choice_in(const Json& document) {
    const auto proxy = document.find(kProxyKey);
    if (proxy == document.end()) return {};
    // load_settings_document kept the document only with a readable one.
    return proxy_choice_from(*proxy).value_or(ProxyChoice{});
}

// What is kept for the machine rather than for an account: the proxy.
SettingsRead proxy_setting_in(const SettingsDocument& document) {
    SettingsRead read{{}, document.set_aside};
    read.settings.proxy = proxy_choice_in(document.json);
    return read;
}

SettingsRead account_entry_in(const SettingsDocument& document, std::string_view account) {
    const Json& accounts = document.json.at("accounts");
    const auto entry = accounts.find(account);
    SettingsRead read = proxy_setting_in(document);
    if (entry == accounts.end()) return read;
    // load_settings_document kept the document only with every entry readable.
    AccountSettings settings = account_settings_from(*entry).value_or(AccountSettings{});
    settings.proxy = std::move(read.settings.proxy);
    read.settings = std::move(settings);
    return read;
}

AccountSettings with_change(AccountSettings settings, const SettingsChange& change) {
    if (change.watched_folders) settings.watched_folders = *change.watched_folders;
    if (change.keep_running_in_tray) settings.keep_running_in_tray = *change.keep_running_in_tray;
    if (change.start_at_login) settings.start_at_login = *change.start_at_login;
    if (change.proxy) settings.proxy = *change.proxy;
    if (change.upload_limit_kbps) settings.upload_limit_kbps = *change.upload_limit_kbps;
    return settings;
}

// The folder names the places the user keeps documents in: only they may
// look into it.
std::expected<void, std::error_code> make_settings_folder(const std::filesystem::path& directory) {
    auto folder = open_or_create_private_folder_at(directory);
    if (!folder) return std::unexpected(folder.error());
    return {};
}

std::string settings_text(const Json& document) {
    // Indented: it is the one kept file a person may well open.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

// What `read` finds in the file, read under the folder's lock; the defaults
// when no folder was ever made.
template <typename Read>
Result<SettingsRead> read_settings_document(const std::filesystem::path& directory, Read read) {
    std::error_code missing;
    if (!std::filesystem::is_directory(directory, missing)) return SettingsRead{};
    const auto locked = lock_kept_folder(directory);
    if (!locked) return std::unexpected(from_io_error(locked.error()));
    const Result<SettingsDocument> document = load_settings_document(directory);
    if (!document) return std::unexpected(document.error());
    return read(*document);
}

// The file as `edit` leaves it, read and replaced whole under the folder's
// lock (see replace_kept_file), keeping whatever a later version added.
// `edit` changes the document and answers what the caller is told. Nothing,
// and nothing written, when `still_wanted` says no.
template <typename Edit>
Result<std::optional<SettingsRead>> rewrite_settings_document(const std::filesystem::path& directory,
                                                              const WriteStillWanted& still_wanted, Edit edit) {
    if (auto made = make_settings_folder(directory); !made) {
        log::warn("settings_not_saved", {{"message", made.error().message()}});
        return std::unexpected(from_io_error(made.error()));
    }
    const auto locked = lock_kept_folder(directory);
    if (!locked) return std::unexpected(from_io_error(locked.error()));
    if (still_wanted && !still_wanted()) return std::nullopt;
    Result<SettingsDocument> document = load_settings_document(directory);
    if (!document) return std::unexpected(document.error());

    SettingsRead answer = edit(*document);
    if (const auto replaced = replace_kept_file(directory, kSettingsFileName, settings_text(document->json));
        !replaced) {
        log::warn("settings_not_saved", {{"message", replaced.error().message()}});
        return std::unexpected(from_io_error(replaced.error()));
    }
    return answer;
}

}  // namespace

void to_json(Json& json, const AccountSettings& settings) {
    Json folders = Json::array();
    for (const WatchedFolder& folder : settings.watched_folders) {
        folders.push_back(Json{{"path", folder.path}, {"graphId", folder.graph_id}});
    }
    json = Json{{kWatchedFoldersKey, std::move(folders)},
                {kKeepRunningInTrayKey, settings.keep_running_in_tray},
                {kStartAtLoginKey, settings.start_at_login},
                {kProxyKey, settings.proxy},
                {kUploadLimitKBpsKey, settings.upload_limit_kbps}};
}

std::optional<std::vector<WatchedFolder>> watched_folders_from(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<WatchedFolder> folders;
    for (const Json& item : value) {
        std::optional<WatchedFolder> folder = watched_folder_from(item);
        if (!folder) return std::nullopt;
        folders.push_back(*std::move(folder));
    }
    return folders;
}

std::optional<std::uint64_t> upload_limit_from(const Json& value) {
    // A whole number the core's own callers built may be held signed.
    if (!value.is_number_integer() || (!value.is_number_unsigned() && value.get<std::int64_t>() < 0)) {
        return std::nullopt;
    }
    const auto limit = value.get<std::uint64_t>();
    if (limit > kMaxUploadLimitKBps) return std::nullopt;
    return limit;
}

Result<SettingsRead> read_account_settings(const std::filesystem::path& directory, std::string_view account) {
    return read_settings_document(directory,
                                  [account](const SettingsDocument& document) { return account_entry_in(document, account); });
}

Result<std::optional<SettingsRead>> change_account_settings(const std::filesystem::path& directory,
                                                            std::string_view account, const SettingsChange& change,
                                                            const WriteStillWanted& still_wanted) {
    return rewrite_settings_document(directory, still_wanted, [&](SettingsDocument& document) {
        SettingsRead changed = account_entry_in(document, account);
        changed.settings = with_change(std::move(changed.settings), change);
        Json& entry = document.json["accounts"][std::string(account)];
        if (!entry.is_object()) entry = Json::object();
        entry.update(Json(changed.settings));
        entry.erase(kProxyKey);
        document.json[kProxyKey] = changed.settings.proxy;
        return changed;
    });
}

Result<SettingsRead> read_proxy_setting(const std::filesystem::path& directory) {
    return read_settings_document(directory, proxy_setting_in);
}

Result<SettingsRead> change_proxy_setting(const std::filesystem::path& directory, const ProxyChoice& choice) {
    Result<std::optional<SettingsRead>> changed =
        rewrite_settings_document(directory, {}, [&choice](SettingsDocument& document) {
            document.json[kProxyKey] = choice;
            return proxy_setting_in(document);
        });
    if (!changed) return std::unexpected(changed.error());
    // Nothing asked whether the write was still wanted, so it was made.
    return **std::move(changed);
}

ProxyChoice read_proxy_choice(const std::filesystem::path& directory) {
    const Result<SettingsRead> read = read_proxy_setting(directory);
    return read ? read->settings.proxy : ProxyChoice{};
}

void remove_abandoned_settings_saves(const std::filesystem::path& directory, std::filesystem::file_time_type now) {
    remove_abandoned_replacements(directory, kSettingsFileName, now);
}

}  // namespace corvane
