#include "app/folder_watching.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "app/app_context.h"
#include "files/content_digest.h"
#include "files/directory.h"
#include "files/folder_walk.h"
#include "files/local_path.h"
#include "files/path_text.h"
#include "files/read_whole_file.h"
#include "log/log.h"
#include "services/file_validation.h"
#include "state/upload_history_store.h"
#include "text/utf8.h"

namespace corvane {
namespace {

using Clock = SettlingFiles::Clock;
using Origin = SettlingFiles::Origin;

constexpr std::string_view kFilesReadyEvent = "watched-files-ready";
constexpr std::string_view kFoldersChangedEvent = "watched-folders-changed";

// One text per folder: "." and ".." resolved, no repeated or trailing "/".
std::string normal_folder_path(const std::string& path) {
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal;
}

// Each folder once, by its normal path; the first choice of a folder named
// twice wins.
std::vector<WatchedFolder> distinct_folders(const std::vector<WatchedFolder>& folders) {
    std::vector<WatchedFolder> distinct;
    std::set<std::string, std::less<>> seen;
    for (const WatchedFolder& folder : folders) {
        std::string path = normal_folder_path(folder.path);
        if (seen.insert(path).second) distinct.push_back({std::move(path), folder.graph_id});
    }
    return distinct;
}

// The path below `root` (never empty for a path inside it).
std::string_view relative_to(std::string_view path, std::string_view root) {
    std::string_view below = path.substr(root.size());
    while (below.starts_with('/')) below.remove_prefix(1);
    return below;
}

// Whether the file at `relative` below its watched folder is one to send: no
// name on the way hidden, a support file or not UTF-8 (the rules of a dropped
// folder), not a name programs write under, and a type that is sent.
bool is_watched_file_name(std::string_view relative) {
    while (true) {
        const std::size_t slash = relative.find('/');
        const std::string_view name = relative.substr(0, slash);
        if (name.empty() || !FolderWatching::descends_into(name)) return false;
        if (slash == std::string_view::npos) {
            return !is_temporary_name(name) && upload_service::is_taken_from_folder(name);
        }
        relative.remove_prefix(slash + 1);
    }
}

// Seconds since the epoch of a record's "2026-12-17T10:42:07Z"; nothing for
// another text.
std::optional<std::int64_t> recorded_seconds(const std::string& at) {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (std::sscanf(at.c_str(), "%d-%u-%uT%d:%d:%dZ", &year, &month, &day, &hour, &minute, &second) != 6) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    if (!date.ok()) return std::nullopt;
    const auto midnight = std::chrono::sys_days(date).time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(midnight).count() + hour * 3600 + minute * 60 + second;
}

}  // namespace

void to_json(Json& json, const WatchedFile& file) { json = Json{{"path", file.path}, {"graphId", file.graph_id}}; }

std::string_view state_name(WatchedFolderState state) {
    switch (state) {
        case WatchedFolderState::Starting: return "starting";
        case WatchedFolderState::Watching: return "watching";
        case WatchedFolderState::Rescanning: return "rescanning";
        case WatchedFolderState::Unavailable: return "unavailable";
        case WatchedFolderState::Paused: return "paused";
    }
    return "starting";
}

void to_json(Json& json, const WatchedFolderStatus& status) {
    json = Json{{"path", status.path}, {"graphId", status.graph_id}, {"state", state_name(status.state)}};
}

bool FolderWatching::descends_into(std::string_view name) { return !is_left_out_name(name) && is_valid_utf8(name); }

FolderWatching::FolderWatching(AppHandle& app, std::unique_ptr<platform::FolderWatcher> watcher, WatchTiming timing)
    : app_(app), watcher_(std::move(watcher)), timing_(timing), settling_(timing.settle) {
    thread_ = std::thread([this] { run(); });
}

FolderWatching::~FolderWatching() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    watcher_->wake();
    thread_.join();
}

void FolderWatching::follow(const std::function<std::optional<WatchPlan>()>& read) {
    const std::lock_guard serial(follow_mutex_);
    std::optional<WatchPlan> plan = read();
    if (plan) plan->folders = distinct_folders(plan->folders);
    std::optional<WatchingSummary> changed_summary;
    const std::size_t folders = plan ? plan->folders.size() : 0;
    {
        const std::lock_guard lock(mutex_);
        if (plan == wanted_) return;
        const bool same_account = plan && wanted_ && plan->account == wanted_->account;
        std::erase_if(ready_, [&](const Ready& ready) {
            // Gathered for another account, or for a folder no longer watched:
            // it goes to no one.
            return !same_account || std::ranges::none_of(plan->folders, [&ready](const WatchedFolder& folder) {
                return folder.path == ready.folder;
            });
        });
        wanted_ = std::move(plan);
        ++wanted_version_;
        const WatchingSummary now{wanted_ ? wanted_->folders.size() : 0, paused_};
        if (now != told_summary_) changed_summary = told_summary_ = now;
    }
    log::info("watched_folders_followed", {{"folders", folders}});
    watcher_->wake();
    if (changed_summary) app_.watching_changed(*changed_summary);
}

std::vector<WatchedFile> FolderWatching::take_ready(std::string_view account) {
    std::vector<WatchedFile> taken;
    {
        const std::lock_guard lock(mutex_);
        for (Ready& ready : ready_) {
            if (ready.account == account) taken.push_back(std::move(ready.file));
        }
        ready_.clear();
    }
    log::info("watched_files_drained", {{"count", taken.size()}});
    return taken;
}

std::vector<WatchedFolderStatus> FolderWatching::statuses(std::string_view account) const {
    const std::lock_guard lock(mutex_);
    if (!account.empty() && statuses_account_ == account) return statuses_;
    // Wanted, but not set up yet.
    std::vector<WatchedFolderStatus> starting;
    if (wanted_ && wanted_->account == account) {
        for (const WatchedFolder& folder : wanted_->folders) {
            starting.push_back(
                {folder.path, folder.graph_id, paused_ ? WatchedFolderState::Paused : WatchedFolderState::Starting});
        }
    }
    return starting;
}

WatchingSummary FolderWatching::summary() const {
    const std::lock_guard lock(mutex_);
    return WatchingSummary{wanted_ ? wanted_->folders.size() : 0, paused_};
}

void FolderWatching::set_paused(bool paused) {
    std::optional<WatchingSummary> changed_summary;
    {
        const std::lock_guard lock(mutex_);
        if (paused_ == paused) return;
        paused_ = paused;
        const WatchingSummary now{wanted_ ? wanted_->folders.size() : 0, paused_};
        if (now != told_summary_) changed_summary = told_summary_ = now;
    }
    log::info(paused ? "watching_paused" : "watching_resumed");
    watcher_->wake();
    if (changed_summary) app_.watching_changed(*changed_summary);
}

void FolderWatching::run() {
    while (true) {
        const Clock::time_point now = Clock::now();
        if (!apply_wanted(now)) return;
        look_again_where_due(now);
        hand_over_settled(now);
        publish();

        std::optional<std::chrono::milliseconds> timeout;
        if (const std::optional<Clock::time_point> due = next_due()) {
            timeout = std::max(std::chrono::milliseconds(0),
                               std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()));
        }
        const std::vector<platform::FolderChange> changes = watcher_->wait(timeout);
        const Clock::time_point after = Clock::now();
        for (const platform::FolderChange& change : changes) handle(change, after);
    }
}

// Makes the watched folders the wanted ones. False once stopping.
bool FolderWatching::apply_wanted(Clock::time_point now) {
    std::optional<WatchPlan> wanted;
    bool paused = false;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return false;
        if (wanted_version_ == applied_version_ && paused_ == applied_paused_) return true;
        wanted = wanted_;
        paused = paused_;
        applied_version_ = wanted_version_;
    }
    const bool same_account = applied_ && wanted && applied_->account == wanted->account;
    if (!same_account) {
        // Nothing of the last account's is kept: not even what it took.
        for (const auto& entry : roots_) watcher_->unwatch(entry.first);
        roots_.clear();
        settling_ = SettlingFiles(timing_.settle);
    }
    std::map<std::string, std::string, std::less<>> wanted_roots;
    if (wanted && !paused) {
        for (const WatchedFolder& folder : wanted->folders) wanted_roots.emplace(folder.path, folder.graph_id);
    }
    for (auto root = roots_.begin(); root != roots_.end();) {
        if (wanted_roots.contains(root->first)) {
            ++root;
            continue;
        }
        const std::string path = root->first;
        watcher_->unwatch(path);
        root = roots_.erase(root);
        // Paused, what was taken is remembered, so that only what changes
        // meanwhile is taken at resume; removed, the folder is forgotten.
        settling_.drop(
            [this, &path](std::string_view file) { return is_at_or_under(file, path) && owner_of(file) == nullptr; },
            !paused);
        log::info("watched_folder_stopped", {{"folder", path}});
    }
    applied_ = std::move(wanted);
    applied_paused_ = paused;

    std::vector<std::string> added;
    for (const auto& [path, graph_id] : wanted_roots) {
        const auto [root, made] = roots_.try_emplace(path, Root{graph_id});
        if (made) {
            added.push_back(path);
        } else {
            root->second.graph_id = graph_id;
        }
    }
    // All of them known first, so that a folder inside another is looked
    // through as its own only.
    for (const std::string& path : added) start_root(path, now);
    return true;
}

void FolderWatching::start_root(const std::string& path, Clock::time_point now) {
    Root& root = roots_.at(path);
    switch (watcher_->watch(path)) {
        case platform::WatchStart::Watching:
            root.state = WatchedFolderState::Watching;
            root.next_look.reset();
            break;
        case platform::WatchStart::OverLimit:
        case platform::WatchStart::Unsupported:
            root.state = WatchedFolderState::Rescanning;
            root.next_look = now + timing_.rescan;
            break;
        case platform::WatchStart::Missing:
            root.state = WatchedFolderState::Unavailable;
            // Its return is told where the system can; where it cannot (a
            // network share, a folder above it that could not be watched
            // either) it is looked for on the rescan interval.
            root.next_look = now + timing_.rescan;
            settling_.drop([this, &path](std::string_view file) { return owner_of(file) && *owner_of(file) == path; },
                           false);
            break;
    }
    log::info("watched_folder_state", {{"folder", path}, {"state", state_name(root.state)}});
    if (root.state != WatchedFolderState::Unavailable) look_through(path, now);
}

// Notes every file of the folder that may be sent: a walk as a dropped
// folder's, one open folder per level and no link followed, without its
// limit on the number of files, and leaving a watched folder inside it to
// itself.
void FolderWatching::look_through(const std::string& root, Clock::time_point now) {
    struct Level {
        Directory directory;
        std::string path;
        std::vector<std::string> subfolders;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    std::size_t noted = 0;
    const auto enter = [&](Directory directory, std::string path) {
        auto entries = directory.entries();
        if (!entries) {
            log::info("watched_subfolder_unreadable", {{"folder", to_valid_utf8(path)}});
            return;
        }
        Level level{std::move(directory), std::move(path), {}};
        for (DirectoryEntry& entry : *entries) {
            if (!descends_into(entry.name)) continue;
            std::string entry_path = joined_path(level.path, entry.name);
            if (entry.kind == EntryKind::Folder) {
                if (!roots_.contains(entry_path)) level.subfolders.push_back(std::move(entry.name));
            } else if (entry.kind == EntryKind::File && is_watched_file_name(relative_to(entry_path, root))) {
                note_file(entry_path, Origin::Found, now);
                ++noted;
            }
        }
        levels.push_back(std::move(level));
    };
    auto top = Directory::open(root);
    if (!top) {
        log::info("watched_folder_unreadable", {{"folder", root}, {"message", top.error().message()}});
        return;
    }
    enter(*std::move(top), root);
    while (!levels.empty()) {
        Level& current = levels.back();
        if (current.next == current.subfolders.size() || levels.size() > kMaxFolderDepth) {
            levels.pop_back();
            continue;
        }
        const std::string& name = current.subfolders[current.next++];
        std::string path = joined_path(current.path, name);
        if (auto child = current.directory.open_folder(name)) enter(*std::move(child), std::move(path));
    }
    log::info("watched_folder_looked_through", {{"folder", root}, {"files", noted}});
}

void FolderWatching::note_file(const std::string& path, Origin origin, Clock::time_point now) {
    const std::optional<FileStamp> stamp = regular_file_stamp(path);
    // A link, or gone already. An empty file is a program's placeholder for
    // what it is still fetching (Firefox's): it is taken once it holds bytes.
    if (!stamp || stamp->size == 0) return;
    if (stamp->size > upload_service::kMaxUploadBytes) {
        // Refused by every upload: a folder watched for months must not try
        // again at every start.
        log::info("watched_file_too_large", {{"path", to_valid_utf8(path)}, {"size", stamp->size}});
        return;
    }
    settling_.note(path, *stamp, origin, now);
}

void FolderWatching::handle(const platform::FolderChange& change, Clock::time_point now) {
    using Kind = platform::FolderChange::Kind;
    const std::string& path = change.path;
    switch (change.kind) {
        case Kind::Written:
        case Kind::Arrived: {
            const std::string* owner = owner_of(path);
            if (owner == nullptr || roots_.at(*owner).state != WatchedFolderState::Watching) return;
            if (is_watched_file_name(relative_to(path, *owner))) note_file(path, Origin::Told, now);
            return;
        }
        case Kind::Writing:
            settling_.writing(path, now);
            return;
        case Kind::Gone:
            settling_.gone(path);
            drop_ready_where([&path](const Ready& ready) { return ready.file.path == path; });
            return;
        case Kind::RootGone: {
            const auto root = roots_.find(path);
            if (root == roots_.end()) return;
            root->second.state = WatchedFolderState::Unavailable;
            root->second.next_look = now + timing_.rescan;
            settling_.drop([this, &path](std::string_view file) { return owner_of(file) && *owner_of(file) == path; },
                           false);
            log::info("watched_folder_state", {{"folder", path}, {"state", "unavailable"}});
            return;
        }
        case Kind::RootBack: {
            const auto root = roots_.find(path);
            if (root != roots_.end() && root->second.state == WatchedFolderState::Unavailable) start_root(path, now);
            return;
        }
        case Kind::OverLimit: {
            const auto root = roots_.find(path);
            if (root == roots_.end()) return;
            root->second.state = WatchedFolderState::Rescanning;
            root->second.next_look = now + timing_.rescan;
            log::info("watched_folder_state", {{"folder", path}, {"state", "rescanning"}});
            look_through(path, now);
            return;
        }
        case Kind::Lost: {
            // Changes were dropped, folders made among them too: every watch
            // is set up again and every folder looked through.
            std::vector<std::string> watched;
            for (const auto& [root, state] : roots_) {
                if (state.state == WatchedFolderState::Watching) watched.push_back(root);
            }
            for (const std::string& root : watched) {
                watcher_->unwatch(root);
                start_root(root, now);
            }
            return;
        }
    }
}

void FolderWatching::look_again_where_due(Clock::time_point now) {
    std::vector<std::string> due;
    for (const auto& [path, root] : roots_) {
        if (root.next_look && *root.next_look <= now) due.push_back(path);
    }
    for (const std::string& path : due) start_root(path, now);
}

std::optional<Clock::time_point> FolderWatching::next_due() const {
    std::optional<Clock::time_point> next = settling_.next_check();
    for (const auto& [path, root] : roots_) {
        if (root.next_look && (!next || *root.next_look < *next)) next = root.next_look;
    }
    return next;
}

// The deepest watched folder holding `path`.
const std::string* FolderWatching::owner_of(std::string_view path) const {
    const std::string* owner = nullptr;
    for (const auto& entry : roots_) {
        if (path.size() > entry.first.size() && is_at_or_under(path, entry.first) &&
            (owner == nullptr || entry.first.size() > owner->size())) {
            owner = &entry.first;
        }
    }
    return owner;
}

// Whether the account's record says the file was sent into the graph as it
// stands: the check upload_file makes for content already sent (same SHA-256
// and size), made here so that a folder looked through at every start does
// not hand the page, and the record, its whole content again. A ZIP archive
// is recorded by its files: it counts as sent when one of them was recorded
// sent into the graph after the archive last changed.
bool FolderWatching::recorded_as_sent(const std::string& path, const std::string& graph_id, const FileStamp& stamp) {
    if (!applied_ || applied_->record_directory.empty()) return false;
    const std::filesystem::path& directory = applied_->record_directory;
    if (upload_service::is_zip_path(path)) {
        const std::int64_t changed_seconds = stamp.modified_ns / 1'000'000'000;
        const std::vector<UploadRecordEntry> record = read_upload_record(directory, applied_->account);
        return std::ranges::any_of(record, [&](const UploadRecordEntry& entry) {
            const std::optional<std::int64_t> at = recorded_seconds(entry.at);
            return entry.from_archive && entry.from_archive->archive_path == path && entry.graph_id == graph_id &&
                   (entry.outcome == UploadOutcome::Uploaded || entry.outcome == UploadOutcome::Skipped) && at &&
                   *at > changed_seconds;
        });
    }
    auto local = LocalPath::from_outside(path);
    if (!local) return false;
    const auto bytes = read_whole_file(*local, upload_service::kMaxUploadBytes + 1);
    if (!bytes) return false;
    const std::optional<ContentDigest> content = digest_of(bytes->view());
    // Changed while it was read: it is handed over, and the upload looks again.
    if (!content || content->size != stamp.size) return false;
    return find_uploaded_content(directory, applied_->account, graph_id, *content).has_value();
}

void FolderWatching::hand_over_settled(Clock::time_point now) {
    if (!applied_) return;
    std::vector<Ready> settled;
    for (SettlingFiles::Settled& file : settling_.take_settled(now, regular_file_stamp)) {
        const std::string* owner = owner_of(file.path);
        if (owner == nullptr) continue;
        const std::string& graph_id = roots_.at(*owner).graph_id;
        if (file.origin == Origin::Found && recorded_as_sent(file.path, graph_id, file.stamp)) {
            log::debug("watched_file_sent_before", {{"path", to_valid_utf8(file.path)}});
            continue;
        }
        settled.push_back({applied_->account, {std::move(file.path), graph_id}, *owner});
    }
    if (settled.empty()) return;
    std::size_t handed = 0;
    {
        const std::lock_guard lock(mutex_);
        // Only while the account and the folder are still the wanted ones:
        // a sign-out or a change of settings may have come meanwhile.
        for (Ready& ready : settled) {
            const bool wanted = wanted_ && wanted_->account == ready.account &&
                                std::ranges::any_of(wanted_->folders, [&ready](const WatchedFolder& folder) {
                                    return folder.path == ready.folder;
                                });
            if (!wanted) continue;
            log::info("watched_file_ready", {{"path", to_valid_utf8(ready.file.path)}});
            ready_.push_back(std::move(ready));
            ++handed;
        }
    }
    if (handed > 0) (void)app_.emit(kFilesReadyEvent, nullptr);
}

void FolderWatching::publish() {
    std::vector<WatchedFolderStatus> now;
    if (applied_) {
        for (const WatchedFolder& folder : applied_->folders) {
            WatchedFolderState state = WatchedFolderState::Paused;
            if (!applied_paused_) {
                const auto root = roots_.find(folder.path);
                state = root == roots_.end() ? WatchedFolderState::Starting : root->second.state;
            }
            now.push_back({folder.path, folder.graph_id, state});
        }
    }
    std::string account = applied_ ? applied_->account : std::string();
    {
        const std::lock_guard lock(mutex_);
        statuses_account_ = std::move(account);
        // Another account with the same folders as they stood is no news.
        if (now == statuses_ && applied_paused_ == statuses_paused_) return;
        statuses_ = now;
        statuses_paused_ = applied_paused_;
    }
    (void)app_.emit(kFoldersChangedEvent, Json{{"paused", applied_paused_}, {"folders", now}});
}

void FolderWatching::drop_ready_where(const std::function<bool(const Ready&)>& dropped) {
    const std::lock_guard lock(mutex_);
    std::erase_if(ready_, dropped);
}

void follow_signed_in_account(AppContext& context) {
    if (context.watching == nullptr) return;
    context.watching->follow([&context]() -> std::optional<WatchPlan> {
        struct Owner {
            std::string account;
            std::filesystem::path config_directory;
            std::filesystem::path state_directory;
        };
        const auto owner = context.state.with([](AppState& state) -> std::optional<Owner> {
            if (!state.session) return std::nullopt;
            return Owner{state.session->user_id, state.config_directory, state.state_directory};
        });
        if (!owner || !*owner) return std::nullopt;
        WatchPlan plan{(*owner)->account, {}, (*owner)->state_directory};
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
