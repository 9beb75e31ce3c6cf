#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// What tells one state of a file from the next without reading it: its size
// and the time of its last change, to the nanosecond.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at `path`, a link not followed; nothing for
// anything else or nothing at all.
std::optional<FileStamp> regular_file_stamp(const std::string& path);

// Names programs give a file while they write it, and rename or remove once
// it is whole or given up: "….part", "….crdownload", "….tmp" (any letter
// case), "~$…" (Office's owner file), ".~lock.…#" (LibreOffice's lock) and
// "….swp" (vim's swap file). Never taken.
bool is_temporary_name(std::string_view name);

// When a file in a watched folder is whole: told closed after writing, moved
// in, or found by looking through the folder, and then left alone (its size
// and change time the same) for the settle time. A file taken is taken again
// only once it changes; a file deleted or moved away before it settles is
// not taken at all. No clock and no file system of its own: the times come
// with each call and the stamps from the function given, so the rules are
// tested as they are.
class SettlingFiles {
public:
    using Clock = std::chrono::steady_clock;
    using StampOf = std::function<std::optional<FileStamp>(const std::string& path)>;

    // Told by the system as it happened, or found by looking through a folder
    // (at start, when a folder is added or back, or on a rescan): what is
    // found may have been sent in an earlier run, what is told is news.
    enum class Origin { Told, Found };

    struct Settled {
        std::string path;
        FileStamp stamp;
        Origin origin;

        bool operator==(const Settled&) const = default;
    };

    explicit SettlingFiles(std::chrono::milliseconds settle) : settle_(settle) {}

    // A file that may be whole, as it stands now. One taken with this very
    // stamp is not taken again; one already waiting waits the settle time
    // from now, and counts as told once either note was told.
    void note(const std::string& path, FileStamp stamp, Origin origin, Clock::time_point now);

    // Bytes were written: a file waiting waits the settle time from now. One
    // not waiting (still open after its first bytes) waits to be closed.
    void writing(const std::string& path, Clock::time_point now);

    // Deleted or moved away: it is not taken, and a file that comes at its
    // path later is new.
    void gone(const std::string& path);

    // The files `which` names wait no more. `forget_taken`: those taken are
    // forgotten too, so that they would be taken again as they stand.
    void drop(const std::function<bool(std::string_view path)>& which, bool forget_taken);

    // The files whose stamps held still for the settle time, each once, in
    // path order; they count as taken. A file whose stamp moved waits again
    // from now; one that is no longer a regular file leaves untaken.
    std::vector<Settled> take_settled(Clock::time_point now, const StampOf& stamp_of);

    // When take_settled has something to look at next; nothing while no file waits.
    std::optional<Clock::time_point> next_check() const;

    bool is_waiting(const std::string& path) const { return waiting_.contains(path); }
    std::size_t waiting_count() const { return waiting_.size(); }

private:
    struct Waiting {
        FileStamp stamp;
        Origin origin;
        Clock::time_point check_at;
    };

    std::chrono::milliseconds settle_;
    std::map<std::string, Waiting, std::less<>> waiting_;
    std::map<std::string, FileStamp, std::less<>> taken_;
};

}  // namespace corvane
