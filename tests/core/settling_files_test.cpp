/*
 * Feeds SettlingFiles made-up times and file stamps and checks which paths it hands over, and
 * when. A test sets a stamp in disk_, reports it with note() and asks settled_at() for a later
 * time. A path is handed over if its stamp is unchanged once kSettle has passed since the note, or
 * since a later write or change was seen, and is then remembered by that stamp. Asking changes the
 * state, so the order of the steps matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "files/settling_files.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Origin = SettlingFiles::Origin;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::chrono::milliseconds kSettle = 2000ms;

// The rules of settling, on a clock and a file system that are only numbers:
// each step happens at a time (ms from the start) and may change a stamp.
class Settling : public ::testing::Test {
protected:
    SettlingFiles::Clock::time_point at(int ms) const { return start_ + std::chrono::milliseconds(ms); }

    // Touches disk_ alone: files_ learns of it through note(), or when settled_at() looks the
    // stamp up.
    void write(const std::string& path, std::uint64_t size, std::int64_t modified) {
        disk_[path] = FileStamp{size, modified};
    }
    void remove(const std::string& path) { disk_.erase(path); }

    // The path must already be in disk_, or its at() throws, so write() comes first.
    void note(const std::string& path, int ms, Origin origin = Origin::Told) {
        files_.note(path, disk_.at(path), origin, at(ms));
    }

    // Takes as well as asks: a path it returns no longer waits. A path missing from disk_ gives
    // nullopt, which stands for a file that has vanished.
    std::vector<std::string> settled_at(int ms) {
        std::vector<std::string> paths;
        const auto stamp_of = [this](const std::string& path) -> std::optional<FileStamp> {
            const auto found = disk_.find(path);
            if (found == disk_.end()) return std::nullopt;
            return found->second;
        };
        for (const SettlingFiles::Settled& settled : files_.take_settled(at(ms), stamp_of)) paths.push_back(settled.path);
        return paths;
    }

    // The real clock is read once as a starting point and at() adds to it, so no test has to
    // sleep.
    SettlingFiles::Clock::time_point start_ = SettlingFiles::Clock::now();
    std::map<std::string, FileStamp> disk_;
    SettlingFiles files_{kSettle};
};

TEST_F(Settling, AFileLeftAloneIsTakenOnceTheSettleTimeHasPassedAndOnlyOnce) {
    write("/w/a.pdf", 10, 1);
    note("/w/a.pdf", 0);
    EXPECT_EQ(files_.next_check(), at(2000));
    EXPECT_THAT(settled_at(1999), IsEmpty());
    EXPECT_THAT(settled_at(2000), ElementsAre("/w/a.pdf"));
    EXPECT_THAT(settled_at(9000), IsEmpty());
    EXPECT_EQ(files_.next_check(), std::nullopt);
}

TEST_F(Settling, AFileThatGrewSinceItWasNotedWaitsTheSettleTimeAgainFromWhenThatWasSeen) {
    write("/w/a.pdf", 10, 1);
    note("/w/a.pdf", 0);
    write("/w/a.pdf", 20, 2);
    EXPECT_THAT(settled_at(2000), IsEmpty());
    // The growth was seen at 2000, so the new wait ends at 2000 + 2000 = 4000.
    EXPECT_EQ(files_.next_check(), at(4000));
    EXPECT_THAT(settled_at(4000), ElementsAre("/w/a.pdf"));
}

TEST_F(Settling, WritesToAWaitingFilePutItsTurnOffAndAFileNeverNotedIsNeverTaken) {
    write("/w/a.pdf", 10, 1);
    note("/w/a.pdf", 0);
    // Moves the due time from 2000 to 1500 + 2000 = 3500.
    files_.writing("/w/a.pdf", at(1500));
    EXPECT_THAT(settled_at(2000), IsEmpty());
    EXPECT_THAT(settled_at(3500), ElementsAre("/w/a.pdf"));

    // Still open after its first bytes: only its closing notes it.
    write("/w/b.pdf", 5, 1);
    files_.writing("/w/b.pdf", at(4000));
    EXPECT_THAT(settled_at(60000), IsEmpty());
}

TEST_F(Settling, AFileDeletedOrMovedAwayBeforeItSettledIsNotTaken) {
    write("/w/told.pdf", 10, 1);
    note("/w/told.pdf", 0);
    files_.gone("/w/told.pdf");
    write("/w/vanished.pdf", 10, 1);
    note("/w/vanished.pdf", 0);
    // No gone() this time: the missing stamp at the check is what drops the path.
    remove("/w/vanished.pdf");
    EXPECT_THAT(settled_at(5000), IsEmpty());
}

TEST_F(Settling, ATakenFileIsTakenAgainOnlyOnceItChanged) {
    write("/w/a.pdf", 10, 1);
    note("/w/a.pdf", 0);
    EXPECT_THAT(settled_at(2000), ElementsAre("/w/a.pdf"));
    // Closed again without a change (an editor's second save of the same
    // bytes, a look through the folder): nothing.
    note("/w/a.pdf", 3000);
    // The stamp is the one already taken, so neither kind of note starts a new wait.
    note("/w/a.pdf", 3000, Origin::Found);
    EXPECT_FALSE(files_.is_waiting("/w/a.pdf"));
    write("/w/a.pdf", 12, 5);
    note("/w/a.pdf", 4000);
    EXPECT_THAT(settled_at(6000), ElementsAre("/w/a.pdf"));
}

TEST_F(Settling, AFileDeletedAndMadeAgainIsNewEvenWithTheSameStamp) {
    write("/w/a.pdf", 10, 1);
    note("/w/a.pdf", 0);
    EXPECT_THAT(settled_at(2000), ElementsAre("/w/a.pdf"));
    // disk_ keeps the same stamp, so it is gone() alone that makes files_ forget the taking.
    files_.gone("/w/a.pdf");
    note("/w/a.pdf", 3000);
    EXPECT_THAT(settled_at(5000), ElementsAre("/w/a.pdf"));
}

TEST_F(Settling, AFileFoundCountsAsToldOnceEitherNoteWasTold) {
    write("/w/found.pdf", 1, 1);
    write("/w/both.pdf", 1, 1);
    note("/w/found.pdf", 0, Origin::Found);
    note("/w/both.pdf", 0, Origin::Found);
    note("/w/both.pdf", 10, Origin::Told);
    // Called directly because settled_at() drops the origin. The list is expected in path order,
    // so both.pdf comes first although found.pdf was noted before it.
    const auto settled = files_.take_settled(at(5000), [this](const std::string& path) { return disk_.at(path); });
    EXPECT_THAT(settled, ElementsAre(SettlingFiles::Settled{"/w/both.pdf", FileStamp{1, 1}, Origin::Told},
                                     SettlingFiles::Settled{"/w/found.pdf", FileStamp{1, 1}, Origin::Found}));
}

TEST_F(Settling, DroppedFilesWaitNoMoreAndTheirTakingIsForgottenOnlyWhenAsked) {
    write("/w/a.pdf", 1, 1);
    write("/w/b.pdf", 1, 1);
    note("/w/a.pdf", 0);
    EXPECT_THAT(settled_at(2000), ElementsAre("/w/a.pdf"));
    note("/w/b.pdf", 2000);
    // With false, b.pdf stops waiting but the stamp taken for a.pdf is remembered. With true,
    // further down, that goes too, and the same stamp counts as new.
    files_.drop([](std::string_view path) { return path.starts_with("/w/"); }, false);
    EXPECT_THAT(settled_at(9000), IsEmpty());
    note("/w/a.pdf", 9000);
    EXPECT_FALSE(files_.is_waiting("/w/a.pdf")) << "still taken as it stands";
    files_.drop([](std::string_view path) { return path.starts_with("/w/"); }, true);
    note("/w/a.pdf", 9000);
    EXPECT_TRUE(files_.is_waiting("/w/a.pdf"));
}

TEST(TemporaryNames, NamesProgramsWriteUnderAreNeverTaken) {
    // Case does not matter but place does: ".part" counts as an ending, while partial.pdf merely
    // starts with the word, and "$" without the "~" before it is an ordinary name.
    const std::pair<const char*, bool> cases[] = {
        {"report.pdf.part", true},
        {"report.PDF.PART", true},
        {"report.pdf.crdownload", true},
        {"report.tmp", true},
        {"~$report.docx", true},
        {".~lock.report.docx#", true},
        {".report.txt.swp", true},
        {"notes.swp", true},
        {"report.pdf", false},
        {"partial.pdf", false},
        {"tmp.pdf", false},
        {"report~.docx", false},
        {"$report.docx", false},
    };
    for (const auto& [name, temporary] : cases) EXPECT_EQ(is_temporary_name(name), temporary) << name;
}

}  // namespace
}  // namespace corvane
