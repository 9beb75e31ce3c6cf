/*
 * Turns the wanted plan of folders into watches on one background thread, and the changes they
 * tell into a list of whole files for the page. Callers leave what they want under mutex_ and wake
 * the thread; each round it applies that, walks folders that are due, hands over settled files,
 * publishes folder states and waits. A noted file rests in settling_ until it has been left alone,
 * then moves to ready_, where take_ready collects it. roots_, settling_ and the applied_ fields
 * belong to that thread alone and need no lock.
 */
#include "app/folder_watching.h"

#include <algorithm>

#include "app/sent_before.h"
#include "app/watched_names.h"
#include "files/directory.h"
#include "files/folder_walk.h"
#include "files/path_text.h"
#include "log/log.h"
#include "services/file_validation.h"
#include "text/utf8.h"

namespace corvane {
namespace {

using Clock = SettlingFiles::Clock;
using Origin = SettlingFiles::Origin;

constexpr std::string_view kFilesReadyEvent = "watched-files-ready";
constexpr std::string_view kFoldersChangedEvent = "watched-folders-changed";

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

FolderWatching::FolderWatching(AppHandle& app, std::unique_ptr<platform::FolderWatcher> watcher, WatchTiming timing)
    : app_(app), watcher_(std::move(watcher)), timing_(timing), settling_(timing.settle) {
    thread_ = std::thread([this] { run(); });
}

FolderWatching::~FolderWatching() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // With nothing due the thread waits without a timeout, so it must be woken to see stopping_.
    // The join comes before the members it uses are destroyed.
    watcher_->wake();
    thread_.join();
}

// read runs with follow_mutex_ held but not mutex_, so it may ask for summary or statuses, but
// calling follow from it would deadlock.
void FolderWatching::follow(const std::function<std::optional<WatchPlan>()>& read) {
    const std::lock_guard serial(follow_mutex_);
    std::optional<WatchPlan> plan = read();
    // Made distinct before the comparison with wanted_, which was stored in that form; otherwise a
    // list with a repeat would look like a change each time.
    if (plan) plan->folders = distinct_folders(plan->folders);
    std::optional<WatchingSummary> changed_summary;
    const std::size_t folders = plan ? plan->folders.size() : 0;
    {
        const std::lock_guard lock(mutex_);
        if (plan == wanted_) return;
        // False also when either side has no plan, so a sign-in or sign-out empties ready_, and
        // the test below never reaches into an empty plan.
        const bool same_account = plan && wanted_ && plan->account == wanted_->account;
        std::erase_if(ready_, [&](const Ready& ready) {
            // Gathered for another account, or for a folder no longer watched:
            // it goes to no one.
            return !same_account || std::ranges::none_of(plan->folders, [&ready](const WatchedFolder& folder) {
                return folder.path == ready.folder;
            });
        });
        wanted_ = std::move(plan);
        // apply_wanted compares this number with the last one it applied, so several plans set in
        // quick succession cost one round, for the newest.
        ++wanted_version_;
        const WatchingSummary now{wanted_ ? wanted_->folders.size() : 0, paused_};
        // told_summary_ is shared with set_paused, so front ends hear only of a changed count or
        // pause. The call itself waits until mutex_ is released, so that a listener asking for
        // summary() does not deadlock.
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
    // statuses_account_ is empty while no plan is applied, so an empty account must not match it.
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

// The plan is applied first, so that files are judged against the current folders; publish comes
// after the steps that change states, so that one round sends at most one list.
void FolderWatching::run() {
    while (true) {
        const Clock::time_point now = Clock::now();
        if (!apply_wanted(now)) return;
        look_again_where_due(now);
        hand_over_settled(now);
        publish();

        std::optional<std::chrono::milliseconds> timeout;
        // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and the loop would
        // spin until the time came. A time already past gives 0, and with nothing due there is no
        // timeout at all.
        if (const std::optional<Clock::time_point> due = next_due()) {
            timeout = std::max(std::chrono::milliseconds(0),
                               std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()));
        }
        const std::vector<platform::FolderChange> changes = watcher_->wait(timeout);
        // Taken anew, since the wait may have been long and settling counts from here.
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
        // Both must match, since set_paused leaves the version alone. At first start both sides
        // are 0 and false, so no work is done until a plan or a pause comes.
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
        // Left empty while paused, so the loop below stops every root as if none were wanted.
        for (const WatchedFolder& folder : wanted->folders) wanted_roots.emplace(folder.path, folder.graph_id);
    }
    for (auto root = roots_.begin(); root != roots_.end();) {
        if (wanted_roots.contains(root->first)) {
            ++root;
            continue;
        }
        // A copy, because the erase destroys the key that is still needed afterwards. The root is
        // erased before the drop so that owner_of no longer finds it: with /a/b removed and /a
        // kept, files under /a/b now belong to /a and stay.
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
            // Only the graph changes; state and next look are kept and no new walk starts. Files
            // still settling go to the new graph, since it is read at handover.
            root->second.graph_id = graph_id;
        }
    }
    // All of them known first, so that a folder inside another is looked
    // through as its own only.
    for (const std::string& path : added) start_root(path, now);
    return true;
}

// Sets up or retries the watch of a folder already in roots_; at() throws for another. The watch
// is set before the walk, so a file that arrives while the walk runs is told by the watch even if
// the walk has passed its place.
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
            // The next look calls watch again, so the folder returns to Watching once the watcher
            // accepts it. With the default interval, a look at 12:00 puts the next at 12:05.
            root.next_look = now + timing_.rescan;
            break;
        case platform::WatchStart::Missing:
            root.state = WatchedFolderState::Unavailable;
            // Its return is told where the system can; where it cannot (a
            // network share, a folder above it that could not be watched
            // either) it is looked for on the rescan interval.
            root.next_look = now + timing_.rescan;
            // Files of a watched folder inside this one have another owner and are kept. False
            // keeps the memory of what was taken, as for a pause, so that the folder's return does
            // not take it all again.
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
    // Reads one folder fully: files are noted at once, subfolders only listed for the loop. An
    // unreadable folder adds no level, so the walk goes on with its neighbours.
    const auto enter = [&](Directory directory, std::string path) {
        auto entries = directory.entries();
        if (!entries) {
            log::info("watched_subfolder_unreadable", {{"folder", to_valid_utf8(path)}});
            return;
        }
        Level level{std::move(directory), std::move(path), {}};
        for (DirectoryEntry& entry : *entries) {
            if (!descends_into_watched(entry.name)) continue;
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
        // A level past the limit has had its own files noted by enter, but none of its subfolders
        // are opened: with a limit of 3, files in the fourth level count, the root being the
        // first, and a fifth is never entered.
        if (current.next == current.subfolders.size() || levels.size() > kMaxFolderDepth) {
            levels.pop_back();
            continue;
        }
        const std::string& name = current.subfolders[current.next++];
        std::string path = joined_path(current.path, name);
        // The path and the child are complete before enter runs, because its push_back may move
        // the levels and leave current and name dangling.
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
            // Changes in a folder that is not in Watching are skipped here; the walk at its next
            // look finds such files.
            if (owner == nullptr || roots_.at(*owner).state != WatchedFolderState::Watching) return;
            // Origin::Told spares the file the sent_before test in hand_over_settled: a change
            // just told is news even when the same content was sent earlier.
            if (is_watched_file_name(relative_to(path, *owner))) note_file(path, Origin::Told, now);
            return;
        }
        case Kind::Writing:
            settling_.writing(path, now);
            return;
        case Kind::Gone:
            settling_.gone(path);
            // The file may have settled already and be waiting in ready_, from where the page
            // would take a path that no longer exists.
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
            // The rescan interval may have found the folder first; then it is already running and
            // a second start would only walk it again.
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
        // The size test leaves out the watched folder itself, which can be owned only by one above
        // it. With /a and /a/b watched, /a/b/c.txt is under both and the longer /a/b wins. The
        // pointer is to a key in roots_ and holds until that entry is erased.
        if (path.size() > entry.first.size() && is_at_or_under(path, entry.first) &&
            (owner == nullptr || entry.first.size() > owner->size())) {
            owner = &entry.first;
        }
    }
    return owner;
}

void FolderWatching::hand_over_settled(Clock::time_point now) {
    if (!applied_) return;
    std::vector<Ready> settled;
    for (SettlingFiles::Settled& file : settling_.take_settled(now, regular_file_stamp)) {
        const std::string* owner = owner_of(file.path);
        if (owner == nullptr) continue;
        const std::string& graph_id = roots_.at(*owner).graph_id;
        // Only files found by a walk are checked against the record. The check can read the whole
        // file, so it runs before mutex_ is taken and callers do not wait for it.
        if (file.origin == Origin::Found &&
            sent_before(applied_->record_directory, applied_->account, file.path, graph_id, file.stamp)) {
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
    // One event for the whole batch, sent after the lock is released; none when every file fell
    // away.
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
        // Set even when the list is unchanged, or statuses() would not know the list for the new
        // account's.
        statuses_account_ = std::move(account);
        // Another account with the same folders as they stood is no news.
        if (now == statuses_ && applied_paused_ == statuses_paused_) return;
        statuses_ = now;
        statuses_paused_ = applied_paused_;
    }
    (void)app_.emit(kFoldersChangedEvent, Json{{"paused", applied_paused_}, {"folders", now}});
}

// Takes mutex_ itself, so it must not be called with the lock held.
void FolderWatching::drop_ready_where(const std::function<bool(const Ready&)>& dropped) {
    const std::lock_guard lock(mutex_);
    std::erase_if(ready_, dropped);
}

}  // namespace corvane
