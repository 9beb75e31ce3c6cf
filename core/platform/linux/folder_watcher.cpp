// Linux tells of changes in folders through inotify: one watch per folder, so
// a tree is watched folder by folder, and a folder made in it later is given
// its watch when its making is told. The watch limit (the user's
// max_user_watches) is shared by every program, and running out of it is an
// answer (OverLimit), not a failure.
#include "platform/folder_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <set>
#include <unordered_map>

#include "errors/last_error.h"
#include "files/directory.h"
#include "files/folder_walk.h"
#include "files/path_text.h"
#include "files/unique_fd.h"
#include "log/log.h"
#include "platform/descriptors.h"

namespace corvane::platform {
namespace {

// Every watch asks for the same events, as one folder's watch may serve two
// trees (one watched root inside another) and a missing root waiting above it.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                        IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                                        IN_EXCL_UNLINK;

struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity&) const = default;
};

// What stands at `path` when it is a folder, links followed.
std::optional<FolderIdentity> folder_identity(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return FolderIdentity{status.st_dev, status.st_ino};
}

// The first name below `folder` on the way to `path`.
std::string_view first_name_below(std::string_view path, std::string_view folder) {
    std::string_view rest = path.substr(folder.size());
    while (rest.starts_with('/')) rest.remove_prefix(1);
    return rest.substr(0, rest.find('/'));
}

class InotifyFolderWatcher final : public FolderWatcher {
public:
    explicit InotifyFolderWatcher(FolderWatcherOptions options);

    WatchStart watch(const std::string& root) override;
    void unwatch(const std::string& root) override;
    std::vector<FolderChange> wait(std::optional<std::chrono::milliseconds> timeout) override;
    void wake() override;

private:
    // One kernel watch: the folder it was placed on, the trees it is part of,
    // and the missing roots waiting below it.
    struct Watch {
        std::string folder;
        std::set<std::string> roots;
        std::set<std::string> awaiting;
    };

    enum class TreeOutcome { Watched, OverLimit, Unwatchable };

    std::expected<int, std::error_code> add_watch(const std::string& folder);
    void release_if_unused(int descriptor);
    TreeOutcome watch_tree(const std::string& root, const std::string& top, bool report_files);
    void drop_root_claims(const std::string& root, std::string_view below);
    void root_gone(const std::string& root);
    void root_over_limit(const std::string& root);
    void await(const std::string& root, bool report_if_present);
    void stop_awaiting(const std::string& root);
    void recheck_awaited(const std::string& root);
    void read_events();
    void handle(const inotify_event& event);
    void handle_named(int descriptor, const inotify_event& event);
    void handle_self(int descriptor, const inotify_event& event);
    void mounts_changed();

    FolderWatcherOptions options_;
    UniqueFd inotify_;
    DescriptorPair wake_pipe_;
    UniqueFd mounts_;  // /proc/self/mountinfo: it polls as changed when a drive comes or goes

    std::unordered_map<int, Watch> watches_;
    std::map<std::string, int, std::less<>> watch_of_folder_;
    // Watched roots, with what stood at their path when the watch began: a
    // drive mounted over the path later is another folder.
    std::map<std::string, FolderIdentity, std::less<>> roots_;
    // Missing roots, each with the watch of the nearest folder above it that
    // exists (none when even that could not be watched).
    std::map<std::string, std::optional<int>, std::less<>> awaited_;
    std::vector<FolderChange> changes_;
};

InotifyFolderWatcher::InotifyFolderWatcher(FolderWatcherOptions options)
    : options_(std::move(options)), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Without an instance (the user's max_user_instances is spent) every
    // folder is over the limit, and is looked through instead.
    if (!inotify_) log::warn("folder_watch_unavailable", {{"message", last_error().message()}});
    if (auto pipe = pipe_closed_on_exec()) {
        wake_pipe_ = *std::move(pipe);
        (void)::fcntl(wake_pipe_.first.get(), F_SETFL, O_NONBLOCK);
        (void)::fcntl(wake_pipe_.second.get(), F_SETFL, O_NONBLOCK);
    }
    mounts_.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
}

std::expected<int, std::error_code> InotifyFolderWatcher::add_watch(const std::string& folder) {
    if (!inotify_) return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
    const auto known = watch_of_folder_.find(folder);
    if (known != watch_of_folder_.end()) return known->second;
    if (options_.watch_limit && watches_.size() >= *options_.watch_limit) {
        return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
    }
    const int descriptor = ::inotify_add_watch(inotify_.get(), folder.c_str(), kFolderEvents);
    if (descriptor < 0) return std::unexpected(last_error());
    const auto [watch, made] = watches_.try_emplace(descriptor);
    // The same folder reached by another path (a bind mount): its changes are
    // told by the path it was first watched by.
    if (!made) return std::unexpected(std::make_error_code(std::errc::file_exists));
    watch->second.folder = folder;
    watch_of_folder_.emplace(folder, descriptor);
    return descriptor;
}

void InotifyFolderWatcher::release_if_unused(int descriptor) {
    const auto watch = watches_.find(descriptor);
    if (watch == watches_.end() || !watch->second.roots.empty() || !watch->second.awaiting.empty()) return;
    (void)::inotify_rm_watch(inotify_.get(), descriptor);
    watch_of_folder_.erase(watch->second.folder);
    watches_.erase(watch);
}

// Watches `top` and the folders below it for `root`, one open folder per
// level, children opened without following links. With `report_files`, each
// file found is told as Arrived: it came before its folder's watch.
InotifyFolderWatcher::TreeOutcome InotifyFolderWatcher::watch_tree(const std::string& root, const std::string& top,
                                                                   bool report_files) {
    struct Level {
        Directory directory;
        std::string path;
        std::vector<std::string> subfolders;
        std::size_t next = 0;
    };
    std::vector<Level> levels;

    // Watches one folder and lists it: an outcome ends the walk, nothing goes on.
    const auto enter = [&](std::expected<Directory, std::error_code> opened, std::string path) -> std::optional<TreeOutcome> {
        if (!opened) return path == top ? std::optional(TreeOutcome::Unwatchable) : std::nullopt;
        const auto descriptor = add_watch(path);
        if (!descriptor) {
            const std::error_code error = descriptor.error();
            if (error == std::errc::no_space_on_device || error == std::errc::not_enough_memory) {
                return TreeOutcome::OverLimit;
            }
            if (path == top) return TreeOutcome::Unwatchable;
            log::info("watched_subfolder_skipped", {{"folder", path}, {"message", error.message()}});
            return std::nullopt;
        }
        watches_[*descriptor].roots.insert(root);
        auto entries = opened->entries();
        if (!entries) return path == top ? std::optional(TreeOutcome::Unwatchable) : std::nullopt;
        Level level{*std::move(opened), std::move(path), {}};
        for (DirectoryEntry& entry : *entries) {
            if (entry.kind == EntryKind::Folder && options_.descends(entry.name)) {
                level.subfolders.push_back(std::move(entry.name));
            } else if (entry.kind == EntryKind::File && report_files) {
                changes_.push_back({FolderChange::Kind::Arrived, joined_path(level.path, entry.name)});
            }
        }
        levels.push_back(std::move(level));
        return std::nullopt;
    };

    // The top is opened as named (a watched root may be a link the user
    // chose); a folder made later inside a tree is opened without following.
    std::expected<Directory, std::error_code> first = std::unexpected(std::make_error_code(std::errc::not_a_directory));
    if (top == root) {
        first = Directory::open(top);
    } else if (auto parent = Directory::open(parent_folder(top))) {
        first = parent->open_folder(first_name_below(top, parent_folder(top)));
    }
    if (const auto outcome = enter(std::move(first), top)) return *outcome;
    while (!levels.empty()) {
        Level& current = levels.back();
        if (current.next == current.subfolders.size() || levels.size() > kMaxFolderDepth) {
            levels.pop_back();
            continue;
        }
        const std::string& name = current.subfolders[current.next++];
        std::string path = joined_path(current.path, name);
        if (const auto outcome = enter(current.directory.open_folder(name), std::move(path))) return *outcome;
    }
    return TreeOutcome::Watched;
}

// Takes `root`'s claim off every watch at or below `below` (the whole root
// when empty), and removes the watches no one claims any more.
void InotifyFolderWatcher::drop_root_claims(const std::string& root, std::string_view below) {
    std::vector<int> unclaimed;
    for (auto& [descriptor, watch] : watches_) {
        if (!below.empty() && !is_at_or_under(watch.folder, below)) continue;
        if (watch.roots.erase(root) > 0) unclaimed.push_back(descriptor);
    }
    for (const int descriptor : unclaimed) release_if_unused(descriptor);
}

void InotifyFolderWatcher::root_gone(const std::string& root) {
    drop_root_claims(root, {});
    roots_.erase(root);
    log::info("watched_folder_gone", {{"folder", root}});
    changes_.push_back({FolderChange::Kind::RootGone, root});
    await(root, true);
}

void InotifyFolderWatcher::root_over_limit(const std::string& root) {
    drop_root_claims(root, {});
    roots_.erase(root);
    log::warn("watched_folder_over_watch_limit", {{"folder", root}});
    changes_.push_back({FolderChange::Kind::OverLimit, root});
}

// Waits for `root` to stand at its path again, watching the nearest folder
// above it that exists: its making, or the making of a folder on the way to
// it, is told there. `report_if_present`: it may have come back before that
// watch began, so it is looked for once the watch is there.
void InotifyFolderWatcher::await(const std::string& root, bool report_if_present) {
    std::string above = parent_folder(root);
    while (!above.empty() && !folder_identity(above)) above = parent_folder(above);
    std::optional<int> waiting_on;
    if (!above.empty()) {
        if (const auto descriptor = add_watch(above)) {
            watches_[*descriptor].awaiting.insert(root);
            waiting_on = *descriptor;
        }
    }
    awaited_[root] = waiting_on;
    if (report_if_present && folder_identity(root)) {
        stop_awaiting(root);
        changes_.push_back({FolderChange::Kind::RootBack, root});
    }
}

void InotifyFolderWatcher::stop_awaiting(const std::string& root) {
    const auto awaited = awaited_.find(root);
    if (awaited == awaited_.end()) return;
    if (const std::optional<int> descriptor = awaited->second) {
        if (const auto watch = watches_.find(*descriptor); watch != watches_.end()) watch->second.awaiting.erase(root);
        release_if_unused(*descriptor);
    }
    awaited_.erase(awaited);
}

void InotifyFolderWatcher::recheck_awaited(const std::string& root) {
    stop_awaiting(root);
    await(root, true);
}

WatchStart InotifyFolderWatcher::watch(const std::string& root) {
    if (roots_.contains(root)) return WatchStart::Watching;
    stop_awaiting(root);
    const std::optional<FolderIdentity> identity = folder_identity(root);
    if (!identity) {
        await(root, false);
        return WatchStart::Missing;
    }
    switch (watch_tree(root, root, false)) {
        case TreeOutcome::Watched:
            roots_.emplace(root, *identity);
            return WatchStart::Watching;
        case TreeOutcome::OverLimit:
            drop_root_claims(root, {});
            log::warn("watched_folder_over_watch_limit", {{"folder", root}});
            return WatchStart::OverLimit;
        case TreeOutcome::Unwatchable:
            break;
    }
    // There, but not to be read or watched (its permissions): the folder
    // above tells when it is replaced; a change of permissions is not told.
    drop_root_claims(root, {});
    await(root, false);
    return WatchStart::Missing;
}

void InotifyFolderWatcher::unwatch(const std::string& root) {
    drop_root_claims(root, {});
    roots_.erase(root);
    stop_awaiting(root);
}

std::vector<FolderChange> InotifyFolderWatcher::wait(std::optional<std::chrono::milliseconds> timeout) {
    read_events();
    if (changes_.empty()) {
        std::array<pollfd, 3> polled{{{inotify_.get(), POLLIN, 0},
                                      {wake_pipe_.first.get(), POLLIN, 0},
                                      {mounts_.get(), POLLPRI, 0}}};
        int milliseconds = -1;
        if (timeout) {
            milliseconds = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 0, 3'600'000));
        }
        // A descriptor of -1 is passed over by poll.
        if (::poll(polled.data(), polled.size(), milliseconds) > 0) {
            if (polled[1].revents != 0) {
                std::array<char, 64> drained{};
                while (::read(wake_pipe_.first.get(), drained.data(), drained.size()) > 0) {
                }
            }
            if ((polled[2].revents & (POLLPRI | POLLERR)) != 0) mounts_changed();
        }
        read_events();
    }
    return std::exchange(changes_, {});
}

void InotifyFolderWatcher::wake() {
    const char byte = 0;
    (void)!::write(wake_pipe_.second.get(), &byte, 1);
}

void InotifyFolderWatcher::read_events() {
    if (!inotify_) return;
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    while (true) {
        const ssize_t length = ::read(inotify_.get(), buffer.data(), buffer.size());
        if (length <= 0) return;
        for (std::size_t offset = 0; offset + sizeof(inotify_event) <= static_cast<std::size_t>(length);) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            handle(*event);
            offset += sizeof(inotify_event) + event->len;
        }
    }
}

void InotifyFolderWatcher::handle(const inotify_event& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
        log::warn("folder_watch_overflowed");
        changes_.push_back({FolderChange::Kind::Lost, {}});
        return;
    }
    const auto watch = watches_.find(event.wd);
    if (watch == watches_.end()) return;
    if ((event.mask & IN_IGNORED) != 0) {
        // The kernel removed the watch (its folder went); whatever claimed it
        // was told by the event before this one.
        if (const auto folder = watch_of_folder_.find(watch->second.folder);
            folder != watch_of_folder_.end() && folder->second == event.wd) {
            watch_of_folder_.erase(folder);
        }
        watches_.erase(watch);
        return;
    }
    if (event.len > 0) {
        handle_named(event.wd, event);
    } else {
        handle_self(event.wd, event);
    }
}

void InotifyFolderWatcher::handle_named(int descriptor, const inotify_event& event) {
    const std::string_view name(event.name);
    // Copies: the handling below may add and remove watches.
    const Watch watch = watches_.at(descriptor);
    const std::string path = joined_path(watch.folder, name);
    const bool is_folder = (event.mask & IN_ISDIR) != 0;
    const bool came = (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0;

    for (const std::string& root : watch.awaiting) {
        if (came && first_name_below(root, watch.folder) == name) recheck_awaited(root);
    }
    if (is_folder) {
        if (came && options_.descends(name)) {
            for (const std::string& root : watch.roots) {
                if (!roots_.contains(root)) continue;
                if (watch_tree(root, path, true) == TreeOutcome::OverLimit) root_over_limit(root);
            }
        } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
            // A folder moved away keeps its watches wherever it went: they
            // would tell of files outside the tree.
            for (const std::string& root : watch.roots) drop_root_claims(root, path);
        }
        return;
    }
    if (watch.roots.empty()) return;
    if ((event.mask & IN_CLOSE_WRITE) != 0) {
        changes_.push_back({FolderChange::Kind::Written, path});
    } else if ((event.mask & IN_MOVED_TO) != 0) {
        changes_.push_back({FolderChange::Kind::Arrived, path});
    } else if ((event.mask & IN_MODIFY) != 0) {
        changes_.push_back({FolderChange::Kind::Writing, path});
    } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        changes_.push_back({FolderChange::Kind::Gone, path});
    }
}

void InotifyFolderWatcher::handle_self(int descriptor, const inotify_event& event) {
    if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) == 0) return;
    const Watch watch = watches_.at(descriptor);
    for (const std::string& root : watch.roots) {
        if (!roots_.contains(root)) continue;
        if (root == watch.folder) {
            root_gone(root);
        } else {
            drop_root_claims(root, watch.folder);
        }
    }
    // The folder a missing root waited under went too: wait further up.
    for (const std::string& root : watch.awaiting) recheck_awaited(root);
}

// A drive came or went: a watched root may stand on another folder now, and
// a missing one may be back.
void InotifyFolderWatcher::mounts_changed() {
    std::vector<std::string> moved;
    for (const auto& [root, identity] : roots_) {
        if (folder_identity(root) != identity) moved.push_back(root);
    }
    for (const std::string& root : moved) root_gone(root);
    std::vector<std::string> awaited;
    for (const auto& entry : awaited_) awaited.push_back(entry.first);
    for (const std::string& root : awaited) {
        if (awaited_.contains(root)) recheck_awaited(root);
    }
}

}  // namespace

std::unique_ptr<FolderWatcher> make_folder_watcher(FolderWatcherOptions options) {
    return std::make_unique<InotifyFolderWatcher>(std::move(options));
}

}  // namespace corvane::platform
