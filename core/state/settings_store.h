#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "json/json.h"
#include "services/http/proxy_choice.h"
#include "state/write_still_wanted.h"

namespace corvane {

// A folder whose files go to one of the account's graphs.
struct WatchedFolder {
    std::string path;  // absolute
    std::string graph_id;

    bool operator==(const WatchedFolder&) const = default;
};

// What one account chose. Kept by account id, so that a folder one account
// watches never sends into another's graphs, and kept across sign-outs:
// they are the account's preferences, not its work in progress. The watched
// folders are the exception: a sign-out forgets them with the record of what
// they sent, which is what keeps them from sending a file twice.
struct AccountSettings {
    std::vector<WatchedFolder> watched_folders;
    bool keep_running_in_tray = false;
    bool start_at_login = false;
    ProxyChoice proxy = {};  // the machine's, the same for every account
    std::uint64_t upload_limit_kbps = 0;  // 0: uploads go as fast as the line allows

    bool operator==(const AccountSettings&) const = default;
};

// The names the file and the front ends both use.
inline constexpr std::string_view kWatchedFoldersKey = "watchedFolders";
inline constexpr std::string_view kKeepRunningInTrayKey = "keepRunningInTray";
inline constexpr std::string_view kStartAtLoginKey = "startAtLogin";
inline constexpr std::string_view kUploadLimitKBpsKey = "uploadLimitKBps";

// The highest upload cap, in KB/s of 1000 bytes: 1 GB/s, beyond any uplink,
// so that a value past it is a mistake rather than a wish.
inline constexpr std::uint64_t kMaxUploadLimitKBps = 1'000'000;

// {"watchedFolders": [{"path", "graphId"}…], "keepRunningInTray", "startAtLogin",
//  "proxy": {"mode", "url", "noProxy"}, "uploadLimitKBps"}
void to_json(Json& json, const AccountSettings& settings);

// A watchedFolders value, from the file or from a front end: a list of
// objects holding exactly an absolute "path" and a non-empty "graphId", both
// text; nothing for anything else.
std::optional<std::vector<WatchedFolder>> watched_folders_from(const Json& value);

// An uploadLimitKBps value: a whole number from 0 to kMaxUploadLimitKBps;
// nothing for anything else.
std::optional<std::uint64_t> upload_limit_from(const Json& value);

// The settings a change names; the others stay as they are.
struct SettingsChange {
    std::optional<std::vector<WatchedFolder>> watched_folders = std::nullopt;
    std::optional<bool> keep_running_in_tray = std::nullopt;
    std::optional<bool> start_at_login = std::nullopt;
    std::optional<ProxyChoice> proxy = std::nullopt;
    std::optional<std::uint64_t> upload_limit_kbps = std::nullopt;
};

inline constexpr std::string_view kSettingsFileName = "settings.json";
// Where a file that could not be read goes, so that the user's choices can
// still be recovered by hand rather than being written over.
inline constexpr std::string_view kSetAsideSettingsFileName = "settings.json.bad";
inline constexpr std::uint64_t kSettingsVersion = 1;

// An account's settings, and whether finding them set the file aside (it
// could not be read as settings: every account's settings are the defaults
// from then on).
struct SettingsRead {
    AccountSettings settings;
    bool set_aside = false;
};

// The account's settings kept in `directory`; the defaults when there are
// none. Fails only when an unreadable file cannot be set aside either.
Result<SettingsRead> read_account_settings(const std::filesystem::path& directory, std::string_view account);

// Changes the account's settings in `directory` and answers them as they now
// are. The file is replaced as a whole (see replace_kept_file), under a lock
// on the folder, keeping every other account's entry and whatever a later
// version added. Nothing, and nothing written, when `still_wanted` says no.
Result<std::optional<SettingsRead>> change_account_settings(const std::filesystem::path& directory,
                                                            std::string_view account, const SettingsChange& change,
                                                            const WriteStillWanted& still_wanted = {});

// The proxy choice kept in `directory`, which every account shares: the
// desktop's when none is kept or the file cannot be read.
ProxyChoice read_proxy_choice(const std::filesystem::path& directory);

// The settings of the machine rather than of an account, which is only the
// proxy choice: `settings` holds it and the defaults. A sign-in may need the
// proxy changed first, so these need no account.
Result<SettingsRead> read_proxy_setting(const std::filesystem::path& directory);
Result<SettingsRead> change_proxy_setting(const std::filesystem::path& directory, const ProxyChoice& choice);

// Removes what changes killed midway left in `directory` (see
// remove_abandoned_replacements). Called at start-up.
void remove_abandoned_settings_saves(const std::filesystem::path& directory, std::filesystem::file_time_type now);

}  // namespace corvane
