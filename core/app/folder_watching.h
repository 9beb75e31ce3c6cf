#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app_handle.h"
#include "files/settling_files.h"
#include "json/json.h"
#include "platform/folder_watcher.h"
#include "state/settings_store.h"

namespace corvane {

struct AppContext;

// How long a file must be left alone before it is taken, and how often a
// folder that cannot be watched is looked through. Tests shorten both.
struct WatchTiming {
    std::chrono::milliseconds settle{2000};
    std::chrono::milliseconds rescan{std::chrono::minutes(5)};
};

// A file of a watched folder that is whole and not known to be sent: the page
// queues it for its folder's graph.
struct WatchedFile {
    std::string path;
    std::string graph_id;

    bool operator==(const WatchedFile&) const = default;
};

// {"path", "graphId"}
void to_json(Json& json, const WatchedFile& file);

enum class WatchedFolderState {
    Starting,     // just added; its watch is being set up
    Watching,     // every change is told as it happens
    Rescanning,   // the system's watch limit ran out (or it has no watcher):
                  // looked through every rescan interval instead
    Unavailable,  // not there (or not readable); taken up again when it is back
    Paused,       // the user paused watching
};

struct WatchedFolderStatus {
    std::string path;
    std::string graph_id;
    WatchedFolderState state = WatchedFolderState::Starting;

    bool operator==(const WatchedFolderStatus&) const = default;
};

// "starting", "watching", "rescanning", "unavailable" or "paused"
std::string_view state_name(WatchedFolderState state);

// {"path", "graphId", "state"}
void to_json(Json& json, const WatchedFolderStatus& status);

// What one signed-in account has watched: its folders, and where its record
// of sent files is (empty: no record, every file found is news).
struct WatchPlan {
    std::string account;
    std::vector<WatchedFolder> folders;
    std::filesystem::path record_directory;

    bool operator==(const WatchPlan&) const = default;
};

// Watches the signed-in account's folders and gathers the files that become
// whole in them, each once, for the page to take (event "watched-files-ready",
// then take_ready). A folder is looked through when it starts being watched
// (at sign-in, when added, when back, on resume): what it holds that the
// account's record does not say was sent into its graph is taken too.
//
// One thread of its own waits for the system's changes and the next due
// time (a file's settling, a rescan); nothing else wakes it. Another
// account's folders never send into this one's: a change of plan drops what
// the last one gathered and has not handed over, and take_ready hands over
// only the asking account's files.
class FolderWatching {
public:
    FolderWatching(AppHandle& app, std::unique_ptr<platform::FolderWatcher> watcher, WatchTiming timing = {});
    ~FolderWatching();

    FolderWatching(const FolderWatching&) = delete;
    FolderWatching& operator=(const FolderWatching&) = delete;

    // Watches what the plan `read` answers, and nothing else: nothing for
    // none (nobody signed in). Calls are taken one at a time, each reading
    // afresh, so the last call's reading is what is watched.
    void follow(const std::function<std::optional<WatchPlan>()>& read);

    // The files ready for `account`, oldest first; they leave. Any other
    // account's are dropped.
    std::vector<WatchedFile> take_ready(std::string_view account);

    // How `account`'s folders stand, in the order of its settings: each
    // "starting" until its watch is set up; none for another account.
    std::vector<WatchedFolderStatus> statuses(std::string_view account) const;
    WatchingSummary summary() const;

    // Paused, nothing is watched or taken. Resumed, the folders are looked
    // through again, and what changed meanwhile is taken.
    void set_paused(bool paused);

private:
    struct Root {
        std::string graph_id;
        WatchedFolderState state = WatchedFolderState::Starting;
        std::optional<SettlingFiles::Clock::time_point> next_look = std::nullopt;  // Rescanning or Unavailable
    };
    struct Ready {
        std::string account;
        WatchedFile file;
        std::string folder;  // the watched folder it came from
    };

    void run();
    bool apply_wanted(SettlingFiles::Clock::time_point now);
    void start_root(const std::string& path, SettlingFiles::Clock::time_point now);
    void look_through(const std::string& root, SettlingFiles::Clock::time_point now);
    void handle(const platform::FolderChange& change, SettlingFiles::Clock::time_point now);
    void note_file(const std::string& path, SettlingFiles::Origin origin, SettlingFiles::Clock::time_point now);
    void hand_over_settled(SettlingFiles::Clock::time_point now);
    void look_again_where_due(SettlingFiles::Clock::time_point now);
    std::optional<SettlingFiles::Clock::time_point> next_due() const;
    const std::string* owner_of(std::string_view path) const;
    void publish();
    void drop_ready_where(const std::function<bool(const Ready&)>& dropped);

    AppHandle& app_;
    std::unique_ptr<platform::FolderWatcher> watcher_;
    const WatchTiming timing_;

    std::mutex follow_mutex_;  // one follow at a time

    mutable std::mutex mutex_;
    // Guarded by mutex_: what is wanted, and what is ready.
    std::optional<WatchPlan> wanted_;
    std::uint64_t wanted_version_ = 0;
    bool paused_ = false;
    bool stopping_ = false;
    std::vector<Ready> ready_;
    std::vector<WatchedFolderStatus> statuses_;
    std::string statuses_account_;  // whose statuses_ are
    bool statuses_paused_ = false;
    WatchingSummary told_summary_;  // what front ends were last told

    // The watching thread's own.
    std::optional<WatchPlan> applied_;
    std::uint64_t applied_version_ = 0;
    bool applied_paused_ = false;
    std::map<std::string, Root, std::less<>> roots_;
    SettlingFiles settling_;

    std::thread thread_;
};

}  // namespace corvane
