/*
 * Exercises unpacking an archive into a private, per-user folder under the temporary folder, and
 * the later removal of unpacked folders that have grown old. Each output folder's name ends in the
 * time it was made, and the removal reads the age back from that name. The fixture builds small
 * archives in a scratch folder, which also stands in for the temporary folder through TMPDIR; the
 * derived fixture adds folders of a chosen age and a log capture. Several checks change folder
 * owners, which takes root, so they do less or expect other results for an ordinary user.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "file_mode.h"
#include "local_paths.h"
#include "log_capture.h"
#include "scratch_directory.h"
#include "state/unpacked_origins.h"
#include "zip/output_folder.h"
#include "zip/stale_output_folders.h"
#include "zip/zip_extractor.h"
#include "zip_builder.h"

namespace corvane::zip {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

using testing::permissions_of;

// directory_iterator gives no fixed order, so compare longer results without regard to order. It
// throws if the folder does not exist.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    return names;
}

class UnpackedFoldersTest : public ::testing::Test {
protected:
    // One entry sits at the top and one in a subfolder, so the tests can tell the output folder
    // from the folder a file lies in.
    std::string archive(const std::string& name) {
        const std::string path = scratch / name;
        testing::write_file(path, testing::build_zip({{.name = "a.txt", .data = "a"}, {.name = "sub/b.txt", .data = "b"}}));
        return path;
    }

    // Holds only while TMPDIR points at the scratch folder; the tests that change TMPDIR work out
    // their paths themselves.
    fs::path uploads() const { return fs::path(scratch.path()) / uploads_folder_name(); }

    testing::ScratchDirectory scratch;
};

TEST_F(UnpackedFoldersTest, AMissingTemporaryFolderIsMadeWithItsParents) {
    const std::string path = archive("photos.zip");
    // Three levels are missing, so making just the last one would not be enough.
    const fs::path temporary = fs::path(scratch.path()) / "not" / "yet" / "there";
    ::setenv("TMPDIR", temporary.c_str(), 1);  // the scratch folder puts the old value back

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    ASSERT_EQ(written->size(), 2u);
    // The rest of the folder's name is the time of unpacking, which the test can't know, so only
    // the start is compared.
    EXPECT_TRUE(written->front().starts_with((temporary / uploads_folder_name() / "photos-").string()));
    EXPECT_EQ(testing::read_file(written->front()), "a");
}

// Other programs' variables for the temporary folder are not ours to read:
// the folder a file was unpacked into is told by TMPDIR alone (else /tmp), as
// unpacking chose it, so that a kept list still finds the file's archive.
TEST_F(UnpackedFoldersTest, AnUnpackedFileIsKnownAsSuchWhereverTmpAndTempPoint) {
    const std::string path = archive("photos.zip");
    const std::string elsewhere = (fs::path(scratch.path()) / "elsewhere").string();
    fs::create_directories(elsewhere);
    // Puts a variable back when the test ends, even after a failed ASSERT. An empty optional means
    // it was unset before, which is not the same as set to nothing.
    struct SetForTheTest {
        const char* name;
        std::optional<std::string> before;
        ~SetForTheTest() { before ? (void)::setenv(name, before->c_str(), 1) : (void)::unsetenv(name); }
    };
    const auto set = [&elsewhere](const char* name) {
        // The old value has to be copied into a string before setenv runs, as getenv's pointer may
        // not survive the change.
        const char* before = std::getenv(name);
        SetForTheTest kept{name, before ? std::optional<std::string>(before) : std::nullopt};
        ::setenv(name, elsewhere.c_str(), 1);
        return kept;
    };
    const SetForTheTest tmp = set("TMP");
    const SetForTheTest temp = set("TEMP");
    ::unsetenv("TMPDIR");  // the scratch folder puts it back

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    // The first file written is a.txt at the top of the archive, so its parent is the output
    // folder itself.
    const fs::path output = fs::path(written->front()).parent_path();
    ASSERT_EQ(output.parent_path(), fs::path("/tmp") / uploads_folder_name());
    // This output lies in the real /tmp, where the scratch folder's own tidying does not reach.
    // The guard comes after the ASSERT on the parent, so remove_all is given a path already known
    // to be inside the uploads folder.
    const struct RemovedAfter {
        fs::path folder;
        ~RemovedAfter() { fs::remove_all(folder); }
    } removed{output};
    EXPECT_EQ(entry_name_of_unpacked(written->front()), "a.txt");
    EXPECT_EQ(entry_name_of_unpacked(written->back()), "sub/b.txt");
    // The path has the right shape but lies under the folder TMP and TEMP name, so it must not
    // count as unpacked.
    EXPECT_EQ(entry_name_of_unpacked((fs::path(elsewhere) / uploads_folder_name() / "photos-1" / "a.txt").string()),
              std::nullopt);
}

TEST_F(UnpackedFoldersTest, OurFoldersArePrivateToTheUserEvenWhenTheyWereThereBefore) {
    // A folder from an earlier version, made with the usual permissions.
    fs::create_directory(uploads());
    // Creating a folder that exists changes nothing about it, so the unpacking has to narrow 0755
    // to 0700 itself.
    fs::permissions(uploads(), fs::perms(0755));

    const auto written = extract_zip(testing::local_path(archive("photos.zip")));

    ASSERT_TRUE(written) << written.error().message();
    const fs::path output = fs::path(written->front()).parent_path();
    EXPECT_EQ(permissions_of(uploads()), 0700u);
    EXPECT_EQ(permissions_of(output), 0700u);
}

TEST_F(UnpackedFoldersTest, EachUserUnpacksIntoAFolderOfTheirOwn) {
    // Another user unpacked first, with a version that shared one folder.
    const fs::path shared = fs::path(scratch.path()) / "corvane-uploads";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(0700));
    // Only root can give a folder to another user. Without root the shared folder stays ours, and
    // the checks on the name and mode below still hold.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    }

    const auto written = extract_zip(testing::local_path(archive("photos.zip")));

    ASSERT_TRUE(written) << written.error().message();
    // The effective user id is part of the name: user 1000 gets corvane-uploads-1000, so one
    // user's folder can't block another's.
    EXPECT_EQ(uploads_folder_name(), "corvane-uploads-" + std::to_string(::geteuid()));
    EXPECT_TRUE(written->front().starts_with(uploads().string() + "/photos-")) << written->front();
    EXPECT_EQ(permissions_of(uploads()), 0700u);
}

TEST_F(UnpackedFoldersTest, AnArchivePastTheLimitLeavesNothingBehind) {
    // Each entry is 716,800 bytes, below the limit of 1,048,576, but the two together make
    // 1,433,600. The limit is thus passed on the second entry, when the first may already be on
    // disk and has to be cleared away.
    const std::string zeros(700 * 1024, '\0');
    const std::string path = scratch / "bomb.zip";
    testing::write_file(path, testing::build_zip({{.name = "one.bin", .data = zeros, .method = 8},
                                                  {.name = "deep/two.bin", .data = zeros, .method = 8}}));
    // A neighbour from an earlier unpacking, to show that the clearing stops at the failed one's
    // own folder.
    fs::create_directories(uploads() / "earlier-1");

    EXPECT_EQ(extract_zip(testing::local_path(path), ExtractLimits{.max_total_bytes = 1 << 20}),
              std::unexpected(AppError::file("This archive unpacks to more than 1 MB, so it wasn't unpacked.", path)));
    EXPECT_THAT(names_in(uploads()), ElementsAre("earlier-1")) << "only this unpacking's folder goes";
}

TEST_F(UnpackedFoldersTest, OtherFailuresKeepWhatWasWritten) {
    const std::string path = scratch / "secret.zip";
    // The first entry can be unpacked and the second can't, so the failure comes after a file has
    // been written. Unlike passing the size limit, this keeps the file.
    testing::write_file(path, testing::build_zip({{.name = "open.txt", .data = "plain"},
                                                  {.name = "secret.txt", .data = "cipher", .flags = 0x0001}}));

    EXPECT_FALSE(extract_zip(testing::local_path(path)));
    // Exactly one folder is required before front() is used to look inside it.
    ASSERT_EQ(names_in(uploads()).size(), 1u);
    EXPECT_THAT(names_in(uploads() / names_in(uploads()).front()), ElementsAre("open.txt"));
}

TEST(OutputFolderTime, ReadsBackOnlyTheNamesWeGive) {
    // The names carry whole milliseconds, so a time with no finer part comes back exactly. The
    // stem may hold hyphens and dots, as in my-photos.v2, so the last hyphen is what divides it
    // from the time. A missing stem, a sign or trailing letters give no time. The twenty nines do
    // not fit in 64 bits; 9223372036854775807 does, but overflows once turned from milliseconds
    // into a clock's nanoseconds.
    const auto at = std::chrono::system_clock::time_point(1'738'314'902'123ms);
    const std::pair<std::string, std::optional<std::chrono::system_clock::time_point>> cases[] = {
        {output_folder_name("/tmp/photos.zip", at), at},
        {output_folder_name("/tmp/my-photos.v2.zip", at), at},
        {"archive-0", std::chrono::system_clock::time_point()},
        {"photos", std::nullopt},
        {"photos-", std::nullopt},
        {"-1738314902123", std::nullopt},
        {"photos-12x", std::nullopt},
        {"photos-+12", std::nullopt},
        {"photos-99999999999999999999", std::nullopt},
        {"photos-9223372036854775807", std::nullopt},
    };
    for (const auto& [name, time] : cases) EXPECT_EQ(output_folder_time(name), time) << name;
}

class StaleUnpackedFoldersTest : public UnpackedFoldersTest {
protected:
    // A folder named as an unpacking that started `age` ago, holding a file.
    std::string unpacking(const std::string& stem, std::chrono::milliseconds age) {
        // The age exists only in the name; the folder's own timestamps are those of this moment.
        const std::string name = output_folder_name(stem + ".zip", now - age);
        fs::create_directories(uploads() / name / "sub");
        std::ofstream(uploads() / name / "sub" / "doc.pdf") << "copy";
        return name;
    }

    // One instant serves both for naming the folders and as the time handed to the removal, so a
    // slow test can't push a folder over the limit.
    const std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    testing::LogCapture log;
};

TEST_F(StaleUnpackedFoldersTest, OnlyOurOwnFoldersPastTheirLifetimeGo) {
    // The ages lie on either side of one day: a second over must go, a minute under must stay.
    const std::string old = unpacking("old", 24h + 1s);
    const std::string recent = unpacking("recent", 24h - 1min);
    const std::string theirs = unpacking("theirs", 48h);
    // Without root "theirs" can't change hands, so it is just another old folder of ours. It then
    // goes too, and the count below is 2 instead of 1.
    const bool as_root = ::geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(::chown((uploads() / theirs).c_str(), 65534, 65534), 0);
    }
    fs::create_directory(uploads() / "notes");
    // The name alone would make it 48 hours old; it stays because it is not a folder.
    std::ofstream(uploads() / output_folder_name("file.zip", now - 48h)) << "a file, not a folder";
    // Links, at the top and inside an old folder: their targets stay.
    fs::create_directories(fs::path(scratch.path()) / "elsewhere");
    std::ofstream(fs::path(scratch.path()) / "elsewhere" / "keep.txt") << "keep";
    const std::string link = output_folder_name("link.zip", now - 48h);
    fs::create_directory_symlink(fs::path(scratch.path()) / "elsewhere", uploads() / link);
    // The old folder is removed with its contents, which must take this link away without entering
    // its target.
    fs::create_directory_symlink(fs::path(scratch.path()) / "elsewhere", uploads() / old / "sub" / "out");

    remove_stale_output_folders(now);

    // The link at the top stays as well, not only its target: its name says 48 hours, but a link
    // is not one of our folders.
    std::vector<std::string> kept = {recent, "notes", output_folder_name("file.zip", now - 48h), link};
    if (as_root) kept.push_back(theirs);
    EXPECT_THAT(names_in(uploads()), ::testing::UnorderedElementsAreArray(kept));
    EXPECT_TRUE(fs::exists(fs::path(scratch.path()) / "elsewhere" / "keep.txt"));
    EXPECT_THAT(log.events_named("stale_unpacked_folders_removed"),
                ElementsAre("stale_unpacked_folders_removed count=" + std::to_string(as_root ? 1 : 2)));
}

TEST_F(StaleUnpackedFoldersTest, AnUploadsFolderThatIsNotOursIsLeftAlone) {
    fs::create_directories(fs::path(scratch.path()) / "elsewhere");
    // If the link were followed, the planted folder would look like an old unpacking of ours and
    // be removed.
    fs::create_directory_symlink(fs::path(scratch.path()) / "elsewhere", uploads());
    const fs::path planted = fs::path(scratch.path()) / "elsewhere" / output_folder_name("a.zip", now - 48h);
    fs::create_directory(planted);

    remove_stale_output_folders(now);
    EXPECT_TRUE(fs::exists(planted)) << "a link at the uploads folder is not followed";

    // The second half needs a folder owned by someone else, which only root can arrange.
    if (::geteuid() != 0) return;
    // Removes the link and not its target. Without this, unpacking() would write through the link
    // into "elsewhere".
    fs::remove(uploads());
    const std::string old = unpacking("old", 48h);
    // Only the outer folder changes owner; the old one inside is still ours. Its staying shows
    // that the owner of the uploads folder is checked before anything in it.
    ASSERT_EQ(::chown(uploads().c_str(), 65534, 65534), 0);
    remove_stale_output_folders(now);
    EXPECT_TRUE(fs::exists(uploads() / old)) << "another user's uploads folder is theirs";
}

TEST_F(StaleUnpackedFoldersTest, TheFolderEarlierVersionsSharedIsClosedToOthersAndTidiedToo) {
    // The name lacks the user id, so this is not the folder uploads() gives; the removal has to
    // visit both.
    const fs::path shared = fs::path(scratch.path()) / "corvane-uploads";
    const std::string name = output_folder_name("old.zip", now - 48h);
    fs::create_directories(shared / name);
    fs::permissions(shared, fs::perms(0755));

    remove_stale_output_folders(now);

    EXPECT_EQ(permissions_of(shared), 0700u);
    EXPECT_FALSE(fs::exists(shared / name));
}

TEST_F(StaleUnpackedFoldersTest, NothingToDoWhenNothingWasEverUnpacked) {
    remove_stale_output_folders(now);
    // Looking for old folders must not create the uploads folder, and a run that removed nothing
    // writes no log line.
    EXPECT_FALSE(fs::exists(uploads()));
    EXPECT_TRUE(log.events_named("stale_unpacked_folders_removed").empty());
}

}  // namespace
}  // namespace corvane::zip
