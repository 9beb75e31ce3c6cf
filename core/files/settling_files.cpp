/*
 * Decides when a file has stopped changing and can be taken. A noted path waits in waiting_ with
 * its stamp and a check time; once that time comes, take_settled compares a fresh stamp and
 * records the path in taken_, restarts the wait or lets it go. A taken file that changes can be in
 * both maps. Nothing here locks, so calls from several threads need a lock outside.
 */
#include "files/settling_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace corvane {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    // Only `text` is lowered, so suffixes must be given in lower case.
    return std::ranges::equal(text.substr(text.size() - suffix.size()), suffix,
                              [](char a, char b) { return ascii_lower(a) == b; });
}

}  // namespace

std::optional<FileStamp> regular_file_stamp(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
#ifdef __APPLE__
    const timespec& modified = status.st_mtimespec;
#else
    const timespec& modified = status.st_mtim;
#endif
    // 2 s and 5 ns become 2'000'000'005.
    return FileStamp{static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec};
}

bool is_temporary_name(std::string_view name) {
    constexpr std::array<std::string_view, 4> kSuffixes{".part", ".crdownload", ".tmp", ".swp"};
    if (std::ranges::any_of(kSuffixes, [name](std::string_view suffix) { return ends_with_ignoring_case(name, suffix); })) {
        return true;
    }
    return name.starts_with("~$") || name.starts_with(".~lock.");
}

void SettlingFiles::note(const std::string& path, FileStamp stamp, Origin origin, Clock::time_point now) {
    const auto waiting = waiting_.find(path);
    if (waiting != waiting_.end()) {
        waiting->second.stamp = stamp;
        waiting->second.check_at = now + settle_;
        // Told sticks: a later Found note does not undo it.
        if (origin == Origin::Told) waiting->second.origin = Origin::Told;
        return;
    }
    // A rescan that meets a taken file unchanged stops here; with another stamp the path waits
    // again.
    if (const auto taken = taken_.find(path); taken != taken_.end() && taken->second == stamp) return;
    waiting_.emplace(path, Waiting{stamp, origin, now + settle_});
}

void SettlingFiles::writing(const std::string& path, Clock::time_point now) {
    // The stored stamp stays old, so if the write changed it, take_settled starts one more wait.
    if (const auto waiting = waiting_.find(path); waiting != waiting_.end()) waiting->second.check_at = now + settle_;
}

void SettlingFiles::gone(const std::string& path) {
    waiting_.erase(path);
    taken_.erase(path);
}

void SettlingFiles::drop(const std::function<bool(std::string_view path)>& which, bool forget_taken) {
    std::erase_if(waiting_, [&which](const auto& entry) { return which(entry.first); });
    if (forget_taken) std::erase_if(taken_, [&which](const auto& entry) { return which(entry.first); });
}

std::vector<SettlingFiles::Settled> SettlingFiles::take_settled(Clock::time_point now, const StampOf& stamp_of) {
    std::vector<Settled> settled;
    for (auto entry = waiting_.begin(); entry != waiting_.end();) {
        Waiting& waiting = entry->second;
        if (waiting.check_at > now) {
            ++entry;
            continue;
        }
        const std::optional<FileStamp> stamp = stamp_of(entry->first);
        if (!stamp) {
            // Only the wait ends; an earlier entry in taken_ stays until gone or drop removes it.
            entry = waiting_.erase(entry);
            continue;
        }
        if (*stamp != waiting.stamp) {
            waiting.stamp = *stamp;
            // With a settle time of 500 ms, a change seen at 1000 ms is checked again from 1500
            // ms.
            waiting.check_at = now + settle_;
            ++entry;
            continue;
        }
        settled.push_back({entry->first, *stamp, waiting.origin});
        // Overwrites the stamp of an earlier taking. The erase comes last because it destroys the
        // key used here.
        taken_.insert_or_assign(entry->first, *stamp);
        entry = waiting_.erase(entry);
    }
    return settled;
}

std::optional<SettlingFiles::Clock::time_point> SettlingFiles::next_check() const {
    std::optional<Clock::time_point> next;
    for (const auto& [path, waiting] : waiting_) {
        // May lie in the past, which means a check is already due.
        if (!next || waiting.check_at < *next) next = waiting.check_at;
    }
    return next;
}

}  // namespace corvane
