#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// What the system tells of the folder trees it watches. Paths are whole: a
// watched root as it was given, joined with the names below it by "/".
struct FolderChange {
    enum class Kind {
        Written,    // a file was closed after being written
        Arrived,    // a file was moved in, or found in a folder that was made or
                    // moved in (its watch began after the file was there)
        Writing,    // a file's bytes changed; it may well still be open
        Gone,       // a file was deleted or moved away
        RootGone,   // a watched root no longer stands at its path (deleted, moved
                    // away, its drive unmounted); nothing of it is watched, and
                    // its return is waited for as after a watch that found it Missing
        RootBack,   // a root that was Missing stands at its path again: watch it
        OverLimit,  // a folder made in a watched root could not be watched, as the
                    // system's limit on watches ran out: nothing of the root is
                    // watched any more
        Lost,       // the system dropped changes (its queue overflowed): any
                    // watched tree may have changed unseen. `path` is empty
    };

    Kind kind;
    std::string path;  // the file, or the root

    bool operator==(const FolderChange&) const = default;
};

// How the watch of a root began.
enum class WatchStart {
    Watching,     // the root and every folder below it are watched
    OverLimit,    // the system's limit on watches ran out before the whole tree
                  // was watched: nothing of it is watched
    Missing,      // no folder stands at the path; its coming is reported (RootBack)
    Unsupported,  // this system has no watcher: nothing is watched
};

// Whether a subfolder of this name is part of a watched tree.
using FolderNameFilter = std::function<bool(std::string_view name)>;

struct FolderWatcherOptions {
    // Folders of other names are neither watched nor looked into.
    FolderNameFilter descends = [](std::string_view) { return true; };
    // At most this many watches, as if the system's limit were there: what
    // tests use to run out of watches.
    std::optional<std::size_t> watch_limit = std::nullopt;
};

// Tells of the files in folder trees as they change, so that no one has to
// look again and again. Every member but wake() is called from one thread.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // Watches `root` (an absolute path; a link there is followed, as the user
    // chose it) and every folder below it that the filter accepts, links never
    // followed, including each such folder made or moved in later. Watching a
    // root again answers how it stands.
    virtual WatchStart watch(const std::string& root) = 0;

    // Stops watching `root`, or waiting for it.
    virtual void unwatch(const std::string& root) = 0;

    // The changes since the last call, in the order they came. Waits for some
    // until `timeout` has passed (with none, until there are some) or wake()
    // is called; then the answer may be empty.
    virtual std::vector<FolderChange> wait(std::optional<std::chrono::milliseconds> timeout) = 0;

    // Makes the wait in progress, or the next one, return at once. Callable
    // from any thread.
    virtual void wake() = 0;
};

// The system's watcher: inotify on Linux (core/platform/linux/folder_watcher.cpp).
// Elsewhere there is none yet (core/platform/portable/folder_watcher.cpp): every
// root that exists is Unsupported, and its owner looks through it from time
// to time instead. macOS would report through FSEvents here.
std::unique_ptr<FolderWatcher> make_folder_watcher(FolderWatcherOptions options = {});

}  // namespace corvane::platform
