// Watching one folder with the system's watcher (inotify here), as the
// signed-in account's folder: what is taken, once, and what never is.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "app/folder_watching.h"
#include "app/watched_names.h"
#include "fake_app_handle.h"
#include "platform/folder_watcher.h"
#include "platform/rescanning_folder_watcher.h"
#include "scratch_directory.h"
#include "watching_probe.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::kQuickWatchTiming;
using testing::put_file;

constexpr std::string_view kAccount = "u1";
constexpr std::string_view kGraph = "g-research";

// One watched folder, `home/watched` in a scratch folder, with `outside`
// beside it for files and folders to move in from and away to.
class OneWatchedFolder {
public:
    // The caller picks the watcher, so the same folder and checks serve the system's watcher and
    // the rescanning one. Both directories exist once this returns, but nothing is followed until
    // start(), which leaves room to fill them first.
    explicit OneWatchedFolder(std::unique_ptr<platform::FolderWatcher> watcher)
        : watching_(app_, std::move(watcher), kQuickWatchTiming) {
        fs::create_directories(root_);
        fs::create_directories(outside_);
    }

    const fs::path& root() const { return root_; }
    const fs::path& outside() const { return outside_; }
    const fs::path& scratch() const { return scratch_path_; }

    // The plan names one account and one folder with its graph. It is built from root_ on the
    // fixture, so the fixture must outlive the following; watching_ is its member and ends with
    // it.
    void start() {
        watching_.follow([this] {
            return std::optional(WatchPlan{std::string(kAccount), {{root_.string(), std::string(kGraph)}}, {}});
        });
    }

    // The files handed over, below the folder, in path order; each names the graph.
    std::vector<std::string> taken(std::size_t expected) {
        std::vector<std::string> paths;
        for (const WatchedFile& file : testing::gather_watched([this] { return watching_.take_ready(kAccount); }, expected)) {
            EXPECT_EQ(file.graph_id, kGraph) << file.path;
            // lexically_relative works on the text of the paths alone, so it gives "sub/b.txt" for
            // root_/sub/b.txt even if that file has been moved or deleted since.
            paths.push_back(fs::path(file.path).lexically_relative(root_).string());
        }
        // The order of handing over is not part of what is checked. Sorting makes the comparison
        // depend only on which files came and how many times.
        std::ranges::sort(paths);
        return paths;
    }

    // Empty unless there is exactly one status for the account, so front() is never called on an
    // empty list. An empty result equals no state: comes_to() counts it as not there yet, and a
    // comparison in a test fails instead of crashing.
    std::optional<WatchedFolderState> state() const {
        const std::vector<WatchedFolderStatus> statuses = watching_.statuses(kAccount);
        if (statuses.size() != 1) return std::nullopt;
        return statuses.front().state;
    }

    bool comes_to(WatchedFolderState wanted) const {
        return testing::eventually([&] { return state() == wanted; });
    }

private:
    // The order of these members matters. The paths are worked out from scratch_ and so follow it,
    // and watching_ comes last: it is built with app_ already there and destroyed first, while
    // app_ and the directory still exist.
    testing::ScratchDirectory scratch_;
    const fs::path scratch_path_ = scratch_.path();
    // The extra level "home" lets a case delete the folder above the watched one without touching
    // `outside` or the scratch folder itself.
    const fs::path root_ = scratch_path_ / "home" / "watched";
    const fs::path outside_ = scratch_path_ / "outside";
    testing::FakeAppHandle app_;
    FolderWatching watching_;
};

// A case names only what differs from the defaults: a null step is skipped, an empty list means
// that nothing may be taken, and the final state is Watching. Designated initializers must keep
// the order of the fields here.
struct WatchCase {
    const char* name = "";
    // At most this many watches, as if that were the user's limit.
    std::optional<std::size_t> watch_limit = std::nullopt;
    std::function<void(OneWatchedFolder&)> before = nullptr;  // what the folder holds before it is watched
    std::vector<std::string> taken_at_start = {};
    // Runs once the files of taken_at_start have been gathered, so taken_after lists only what
    // this step brings about.
    std::function<void(OneWatchedFolder&)> act = nullptr;
    std::vector<std::string> taken_after = {};
    WatchedFolderState state_after = WatchedFolderState::Watching;
};

// A failing case is named by its name, not its bytes.
void PrintTo(const WatchCase& watch_case, std::ostream* out) { *out << watch_case.name; }

// Changes nothing, so the second gathering shows whether files already taken are handed over
// again.
void leave_alone(OneWatchedFolder&) {}

// Appends `pieces` pieces to the file, each after `pause`, keeping it open
// throughout or closing it after each.
void write_in_pieces(const fs::path& path, int pieces, std::chrono::milliseconds pause, bool close_between) {
    // -1 stands for "no file open". With close_between it returns to -1 after each piece and the
    // next round opens the file again; otherwise the first descriptor serves every round.
    int fd = -1;
    for (int piece = 0; piece < pieces; ++piece) {
        // O_APPEND puts each piece at the end even after a reopening, so earlier pieces are kept.
        // O_CREAT matters in the first round, when the file may not exist.
        if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // A failed ASSERT returns from this helper only. The failure is recorded, but the calling
        // case goes on.
        ASSERT_GE(fd, 0);
        // Piece 0 is 1000 times 'a', piece 1 is 1000 times 'b', and so on, so four pieces make a
        // file of 4000 bytes that grows and changes each time.
        const std::string bytes(1000, static_cast<char>('a' + piece));
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        if (close_between) {
            ::close(fd);
            fd = -1;
        }
        // The pause follows the last piece too. A file kept open for 4 pieces with pauses of 3
        // settle times is therefore closed only after 12 settle times, with long quiet spells
        // while it is still incomplete.
        std::this_thread::sleep_for(pause);
    }
    if (fd >= 0) ::close(fd);
}

// Each entry runs with its own OneWatchedFolder. Its lists hold paths relative to the watched
// folder and must be written in sorted order, because taken() sorts and whole vectors are
// compared: a file too many fails just as a missing one does.
const WatchCase kCases[] = {
    {
        .name = "FilesThereAtStartAreTakenByTheRulesOfADroppedFolder",
        .before =
            [](OneWatchedFolder& folder) {
                put_file(folder.root() / "a.pdf");
                put_file(folder.root() / "sub" / "b.txt");
                // Nothing from here on is expected: a dot folder, a dot file, an .exe, an empty
                // file, a temporary name, Thumbs.db, and links to a file and to a folder.
                put_file(folder.root() / ".hidden" / "c.pdf");
                put_file(folder.root() / ".d.pdf");
                put_file(folder.root() / "e.exe");
                put_file(folder.root() / "empty.pdf", "");
                put_file(folder.root() / "f.pdf.part");
                put_file(folder.root() / "Thumbs.db");
                fs::create_symlink(folder.root() / "a.pdf", folder.root() / "link.pdf");
                fs::create_directory_symlink(folder.outside(), folder.root() / "linked-folder");
                // Lies behind linked-folder. If the link were followed, this file would turn up as
                // "linked-folder/g.pdf".
                put_file(folder.outside() / "g.pdf");
            },
        .taken_at_start = {"a.pdf", "sub/b.txt"},
        .act = leave_alone,
        .taken_after = {},
    },
    {
        .name = "AFileWrittenSlowlyInPiecesIsTakenOnceWhenComplete",
        .act =
            [](OneWatchedFolder& folder) {
                // Kept open with pauses longer than the settle time: only its
                // closing makes it whole.
                write_in_pieces(folder.root() / "slow.pdf", 4, 3 * kQuickWatchTiming.settle, false);
            },
        .taken_after = {"slow.pdf"},
    },
    {
        .name = "PiecesAppendedAndClosedInQuickSuccessionAreTakenOnce",
        .act = [](OneWatchedFolder& folder) { write_in_pieces(folder.root() / "log.txt", 6, 40ms, true); },
        .taken_after = {"log.txt"},
    },
    {
        .name = "TemporaryNamesAreNeverTakenButTheFileRenamedFromOneIs",
        .act =
            [](OneWatchedFolder& folder) {
                for (const char* name : {"x.pdf.part", "y.pdf.crdownload", "z.tmp", "~$w.docx", ".~lock.w.docx#",
                                          "w.docx.swp", ".w.docx.swp"}) {
                    put_file(folder.root() / name);
                }
                // The temporary names stand untouched for four settle times, long enough to be
                // taken if only quiet counted.
                std::this_thread::sleep_for(4 * kQuickWatchTiming.settle);
                // Nothing is written to the file after this, so the new name alone has to bring it
                // in.
                fs::rename(folder.root() / "x.pdf.part", folder.root() / "x.pdf");
            },
        .taken_after = {"x.pdf"},
    },
    {
        .name = "FilesAndFoldersMovedInAreTaken",
        .act =
            [](OneWatchedFolder& folder) {
                put_file(folder.outside() / "m.pdf");
                // The file was written and closed outside, so the watched folder sees only its
                // arrival, never a write.
                fs::rename(folder.outside() / "m.pdf", folder.root() / "m.pdf");
                put_file(folder.outside() / "batch" / "1.pdf");
                put_file(folder.outside() / "batch" / "inner" / "2.pdf");
                // The whole tree arrives in one rename. inotify reports the folder, not the files
                // inside it, so these have to be found by looking through it, down to batch/inner.
                fs::rename(folder.outside() / "batch", folder.root() / "batch");
            },
        .taken_after = {"batch/1.pdf", "batch/inner/2.pdf", "m.pdf"},
    },
    {
        .name = "ASubfolderMadeLaterIsWatched",
        .act =
            [](OneWatchedFolder& folder) {
                // An inotify watch covers one directory and not those below it. The files put here
                // next may be written before each new level has its watch, and must still be
                // taken, once each.
                fs::create_directories(folder.root() / "new" / "deeper" / "still");
                put_file(folder.root() / "new" / "a.pdf");
                put_file(folder.root() / "new" / "deeper" / "still" / "b.pdf");
                // Made once the folders' watches are surely there.
                std::this_thread::sleep_for(4 * kQuickWatchTiming.settle);
                put_file(folder.root() / "new" / "deeper" / "c.pdf");
                // The rule for dot folders holds for those made later as well: .git/d.pdf is not
                // expected.
                fs::create_directory(folder.root() / ".git");
                put_file(folder.root() / ".git" / "d.pdf");
            },
        .taken_after = {"new/a.pdf", "new/deeper/c.pdf", "new/deeper/still/b.pdf"},
    },
    {
        .name = "ADeletionOrAMoveAwaySendsNothing",
        .before =
            [](OneWatchedFolder& folder) {
                put_file(folder.root() / "old.pdf");
                put_file(folder.root() / "away.pdf");
                put_file(folder.root() / "sub" / "inside.pdf");
            },
        .taken_at_start = {"away.pdf", "old.pdf", "sub/inside.pdf"},
        .act =
            [](OneWatchedFolder& folder) {
                // Each of the three files was taken at the start, so any of them showing up again
                // would be a repeat set off by its removal.
                fs::remove(folder.root() / "old.pdf");
                fs::rename(folder.root() / "away.pdf", folder.outside() / "away.pdf");
                fs::rename(folder.root() / "sub", folder.outside() / "sub");
                // Made and removed at once, so there is no file left to hand over.
                put_file(folder.root() / "brief.pdf");
                fs::remove(folder.root() / "brief.pdf");
                // The folder moved away is not watched any more.
                put_file(folder.outside() / "sub" / "later.pdf");
            },
        .taken_after = {},
    },
    {
        .name = "AFileWhoseContentChangedIsTakenAgain",
        .before = [](OneWatchedFolder& folder) { put_file(folder.root() / "doc.txt", "first"); },
        .taken_at_start = {"doc.txt"},
        .act = [](OneWatchedFolder& folder) { put_file(folder.root() / "doc.txt", "second, longer"); },
        .taken_after = {"doc.txt"},
    },
    {
        .name = "WhenTheWatchLimitRunsOutAtStartTheFolderIsRescanned",
        .watch_limit = 1,
        .before = [](OneWatchedFolder& folder) { put_file(folder.root() / "sub" / "x.pdf"); },
        .taken_at_start = {"sub/x.pdf"},
        .act =
            [](OneWatchedFolder& folder) {
                // The folder itself uses up the single watch and "sub" would need a second, so the
                // state is already Rescanning once x.pdf has been taken.
                EXPECT_EQ(folder.state(), WatchedFolderState::Rescanning);
                put_file(folder.root() / "sub" / "y.pdf");
                put_file(folder.root() / "z.pdf");
            },
        .taken_after = {"sub/y.pdf", "z.pdf"},
        .state_after = WatchedFolderState::Rescanning,
    },
    {
        .name = "WhenTheWatchLimitRunsOutForASubfolderMadeLaterTheFolderIsRescanned",
        .watch_limit = 2,
        .before = [](OneWatchedFolder& folder) { fs::create_directory(folder.root() / "a"); },
        .act =
            [](OneWatchedFolder& folder) {
                // Two watches are just enough for the folder and "a". Making "b" calls for a
                // third, which is what tips the folder over to rescanning.
                EXPECT_EQ(folder.state(), WatchedFolderState::Watching);
                fs::create_directory(folder.root() / "b");
                // Waiting here means that f.pdf is written after the change of state, so it is the
                // rescanning that has to find it.
                EXPECT_TRUE(folder.comes_to(WatchedFolderState::Rescanning));
                put_file(folder.root() / "b" / "f.pdf");
            },
        .taken_after = {"b/f.pdf"},
        .state_after = WatchedFolderState::Rescanning,
    },
    {
        .name = "AFolderMovedAwayAndBackIsTakenUpAgain",
        .before = [](OneWatchedFolder& folder) { put_file(folder.root() / "kept.pdf"); },
        .taken_at_start = {"kept.pdf"},
        .act =
            [](OneWatchedFolder& folder) {
                const fs::path elsewhere = folder.scratch() / "elsewhere";
                fs::rename(folder.root(), elsewhere);
                // The change is noticed some time after the rename, so the state is waited for,
                // not read once.
                EXPECT_TRUE(folder.comes_to(WatchedFolderState::Unavailable));
                // Written while the watched path does not exist. It can be found only when the
                // folder is back and looked through again.
                put_file(elsewhere / "while-away.pdf");
                std::this_thread::sleep_for(2 * kQuickWatchTiming.settle);
                fs::rename(elsewhere, folder.root());
                EXPECT_TRUE(folder.comes_to(WatchedFolderState::Watching));
                // Written once the state is Watching again, which shows that new files are noticed
                // after the return, besides those found on it.
                put_file(folder.root() / "after.pdf");
            },
        // What it held and was taken before is not taken again.
        .taken_after = {"after.pdf", "while-away.pdf"},
    },
    {
        .name = "AFolderDeletedWithTheFolderAboveItAndMadeAgainIsTakenUpAgain",
        .before = [](OneWatchedFolder& folder) { put_file(folder.root() / "gone.pdf"); },
        .taken_at_start = {"gone.pdf"},
        .act =
            [](OneWatchedFolder& folder) {
                // Removes "home" and the watched folder in it, so the folder cannot come back
                // until the one above it is made again.
                fs::remove_all(folder.root().parent_path());
                EXPECT_TRUE(folder.comes_to(WatchedFolderState::Unavailable));
                fs::create_directories(folder.root());
                // Put there without waiting for the state to return to Watching; the file must be
                // taken all the same. The final check of state_after confirms the return.
                put_file(folder.root() / "fresh.pdf");
            },
        .taken_after = {"fresh.pdf"},
    },
};

class SystemWatcher : public ::testing::TestWithParam<WatchCase> {};

TEST_P(SystemWatcher, TakesEachWholeFileOnce) {
    const WatchCase& watch_case = GetParam();
    OneWatchedFolder folder(platform::make_folder_watcher(
        {.descends = descends_into_watched, .watch_limit = watch_case.watch_limit}));
    // Runs before start(), so these files are already there when the watching begins and must be
    // found without any event.
    if (watch_case.before) watch_case.before(folder);
    folder.start();
    // Gathering here also empties what is ready, so the second gathering is not mixed with files
    // from the start.
    EXPECT_EQ(folder.taken(watch_case.taken_at_start.size()), watch_case.taken_at_start);
    if (watch_case.act) watch_case.act(folder);
    EXPECT_EQ(folder.taken(watch_case.taken_after.size()), watch_case.taken_after);
    EXPECT_EQ(folder.state(), watch_case.state_after);
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SystemWatcher, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WatchCase>& info) { return info.param.name; });

// Where the system has no watcher, a watched folder is looked through on
// the rescan interval instead.
TEST(WithoutASystemWatcher, TheFolderIsRescanned) {
    OneWatchedFolder folder(platform::make_rescanning_folder_watcher());
    put_file(folder.root() / "there.pdf");
    folder.start();
    EXPECT_EQ(folder.taken(1), std::vector<std::string>{"there.pdf"});
    EXPECT_EQ(folder.state(), WatchedFolderState::Rescanning);
    // Both the subfolder and its file are new since the last look. there.pdf was taken above and
    // must not come a second time.
    put_file(folder.root() / "sub" / "new.pdf");
    EXPECT_EQ(folder.taken(1), std::vector<std::string>{"sub/new.pdf"});
}

}  // namespace
}  // namespace corvane
