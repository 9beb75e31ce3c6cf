/*
 * Builds small archives in a scratch folder, or takes ready-made ones, unpacks them with
 * extract_zip and checks the returned paths, the bytes on disk, the log events and the errors.
 * Output goes into a new folder, named by the archive's stem and the time, under the uploads
 * folder. The later tests plant symbolic links or another owner's folder there first and expect a
 * refusal. Because the time is part of the name, the tests work out the output folder from a
 * returned path instead of predicting it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "local_paths.h"
#include "log_capture.h"
#include "scratch_directory.h"
#include "zip/output_folder.h"
#include "zip/zip_extractor.h"
#include "zip_builder.h"

namespace corvane::zip {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::build_zip;
using testing::read_file;
using testing::ZipEntrySpec;

// The upper 16 bits of an entry's external attributes hold its Unix mode. 0120777 is a symbolic
// link with all permissions, so the shifted value is 0xA1FF0000.
constexpr std::uint32_t kSymlinkAttributes = 0120777u << 16;

class ZipExtractorTest : public ::testing::Test {
protected:
    // The name matters twice: its stem becomes the start of the output folder's name, and its .zip
    // ending keeps the archive out of everything_written.
    std::string archive(const std::string& name, const std::vector<ZipEntrySpec>& entries,
                        testing::ZipLayout layout = {}) {
        const std::string path = scratch / name;
        testing::write_file(path, build_zip(entries, std::move(layout)));
        return path;
    }

    std::string uploads() const { return scratch / uploads_folder_name(); }

    // Every file and folder under the scratch folder except the archives the
    // test wrote itself: proof that nothing landed anywhere unexpected.
    std::vector<std::string> everything_written() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(scratch.path())) {
            const std::string relative = fs::relative(item.path(), scratch.path()).string();
            // The filter goes by the ending alone, so entries to be looked for in this list need
            // names that do not end in .zip.
            if (!relative.ends_with(".zip")) found.push_back(relative);
        }
        // A directory iterator gives no fixed order. Sorted, a folder comes before what it holds,
        // which the tests that index into this list rely on.
        std::sort(found.begin(), found.end());
        return found;
    }

    testing::ScratchDirectory scratch;
    testing::LogCapture log;
};

TEST_F(ZipExtractorTest, WritesFilesInDirectoryOrderUnderANewStemAndTimeFolder) {
    const std::string path = archive("photos.zip", {{.name = "a.jpg", .data = "jpeg"},
                                                    {.name = "sub/", .data = ""},
                                                    {.name = "sub/b.png", .data = "png", .method = 8}});
    // Taken before the extraction, so it is a lower bound for the time in the folder's name.
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    // Three entries but two results: "sub/" is a folder entry and is not reported as a written
    // file.
    ASSERT_EQ(written->size(), 2u);
    // a.jpg lies at the top level, so its parent is the output folder itself. An entry such as
    // sub/b.png in first place would give the wrong folder.
    const std::string folder = fs::path((*written)[0]).parent_path().string();
    EXPECT_THAT(folder, StartsWith(uploads() + "/photos-"));
    // The digits after the last dash are the time in milliseconds.
    EXPECT_GE(std::stoll(folder.substr(folder.rfind('-') + 1)), before);
    EXPECT_THAT(*written, ElementsAre(folder + "/a.jpg", folder + "/sub/b.png"));
    EXPECT_EQ(read_file((*written)[0]), "jpeg");
    EXPECT_EQ(read_file((*written)[1]), "png");
    EXPECT_THAT(log.events_named("zip_extracted"),
                ElementsAre("zip_extracted archive=\"" + path + "\" count=2 output=\"" + folder + "\""));
}

TEST_F(ZipExtractorTest, SkipsSupportFilesFoldersAndUnsafeNamesWithTheirEvents) {
    const std::string path = archive("mixed.zip", {{.name = "doc.pdf", .data = "pdf"},
                                                   {.name = "__MACOSX/._doc.pdf", .data = "fork"},
                                                   {.name = ".DS_Store", .data = "ds"},
                                                   {.name = "../evil.txt", .data = "evil"},
                                                   {.name = "/etc/passwd", .data = "evil"},
                                                   {.name = "a/../../x.txt", .data = "evil"},
                                                   {.name = "a/../b.txt", .data = "b"},
                                                   {.name = "thumbs.db", .data = "kept"},
                                                   {.name = "folder\\", .data = ""}});

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    const std::string folder = fs::path((*written)[0]).parent_path().string();
    // The path is returned with the entry's name as stored, so "a/.." is still in it. The file
    // itself lands at b.txt in the output folder, as the next check shows.
    EXPECT_THAT(*written, ElementsAre(folder + "/doc.pdf", folder + "/a/../b.txt", folder + "/thumbs.db"));
    EXPECT_EQ(read_file(folder + "/b.txt"), "b");
    EXPECT_THAT(log.events_named("zip_entry_skipped_support_file"),
                ElementsAre("zip_entry_skipped_support_file entry=\"__MACOSX/._doc.pdf\"",
                            "zip_entry_skipped_support_file entry=\".DS_Store\""));
    EXPECT_THAT(log.events_named("zip_entry_skipped_unsafe_path"),
                ElementsAre("zip_entry_skipped_unsafe_path entry=\"../evil.txt\"",
                            "zip_entry_skipped_unsafe_path entry=\"/etc/passwd\"",
                            "zip_entry_skipped_unsafe_path entry=\"a/../../x.txt\""));
    const std::string name = fs::path(folder).filename().string();
    const std::string ours = uploads_folder_name();
    // The folder "a" is there because "a/../b.txt" can be resolved only once "a" exists. The entry
    // "folder\" left nothing behind, and no evil.txt or x.txt appears at any level.
    EXPECT_THAT(everything_written(),
                ElementsAre(ours, ours + "/" + name, ours + "/" + name + "/a", ours + "/" + name + "/b.txt",
                            ours + "/" + name + "/doc.pdf", ours + "/" + name + "/thumbs.db"));
}

TEST_F(ZipExtractorTest, NamesAreTakenAsStoredWithBackslashesAndTheirDeclaredEncoding) {
    // Three ways to read a name: a backslash that stays part of the file name, byte 0x82 read as
    // code page 437 because no flag is set, and UTF-8 bytes kept because flag 0x0800 is.
    const std::string path = archive("names.zip", {{.name = "docs\\a.pdf", .data = "a"},
                                                   {.name = "caf\x82.txt", .data = "cp437"},
                                                   {.name = "r\xC3\xA9sum\xC3\xA9.txt", .data = "utf8", .flags = 0x0800}});

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    const std::string folder = fs::path((*written)[0]).parent_path().string();
    EXPECT_THAT(*written, ElementsAre(folder + "/docs\\a.pdf", folder + "/caf\xC3\xA9.txt",
                                      folder + "/r\xC3\xA9sum\xC3\xA9.txt"));
    for (const std::string& file : *written) EXPECT_TRUE(fs::is_regular_file(file)) << file;
}

TEST_F(ZipExtractorTest, FollowsTheDirectoryOrderAndWritesRepeatedNamesTwice) {
    // The directory lists the entries as 2, 0, 1, which is not the order of their data in the
    // file. So "newer" is written first and "older" last.
    const std::string path = archive("order.zip", {{.name = "first-in-file.txt", .data = "1"},
                                                   {.name = "same.txt", .data = "older"},
                                                   {.name = "same.txt", .data = "newer"}},
                                     {.directory_order = {2, 0, 1}});

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    const std::string folder = fs::path((*written)[0]).parent_path().string();
    EXPECT_THAT(*written, ElementsAre(folder + "/same.txt", folder + "/first-in-file.txt", folder + "/same.txt"));
    // Both entries go to one path and the later write replaces the earlier, so the last in the
    // directory wins, whatever its place in the file.
    EXPECT_EQ(read_file(folder + "/same.txt"), "older");
}

TEST_F(ZipExtractorTest, ReadsSizesAndOffsetsFromZip64Fields) {
    // Two entries, so that the second has an offset other than zero. Its 5000 equal bytes are
    // deflated, which makes its packed and unpacked sizes differ, so a reader that mixed up the
    // two fields would fail here.
    const std::string path = archive("big.zip", {{.name = "a.txt", .data = "first"},
                                                 {.name = "b.txt", .data = std::string(5000, 'b'), .method = 8}},
                                     {.zip64 = true});

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    ASSERT_EQ(written->size(), 2u);
    EXPECT_EQ(read_file((*written)[0]), "first");
    EXPECT_EQ(read_file((*written)[1]), std::string(5000, 'b'));
}

TEST_F(ZipExtractorTest, SymbolicLinkEntriesBecomeFilesHoldingTheLinkText) {
    const std::string path =
        archive("links.zip", {{.name = "link", .data = "/etc/passwd", .external_attributes = kSymlinkAttributes}});

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    ASSERT_EQ(written->size(), 1u);
    // symlink_status looks at the entry itself. Without it a real link to /etc/passwd would be
    // followed and would pass as a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status((*written)[0])));
    EXPECT_EQ(read_file((*written)[0]), "/etc/passwd");
}

TEST_F(ZipExtractorTest, ArchiveWithNothingToWriteStillMakesItsFolder) {
    const std::string empty = archive("empty.zip", {});
    const std::string skipped_only = archive("skipped.zip", {{.name = "sub/", .data = ""}, {.name = ".DS_Store", .data = "x"}});

    // Having nothing to write is a success with an empty list, whether the archive has no entries
    // or all of them are skipped.
    for (const std::string& path : {empty, skipped_only}) {
        SCOPED_TRACE(path);
        const auto written = extract_zip(testing::local_path(path));
        ASSERT_TRUE(written) << written.error().message();
        EXPECT_THAT(*written, IsEmpty());
    }
    std::vector<std::string> folders;
    for (const auto& item : fs::directory_iterator(uploads())) folders.push_back(item.path().filename().string());
    // Sorted for a fixed order, so that "empty-" is known to come before "skipped-".
    std::sort(folders.begin(), folders.end());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_THAT(folders[0], StartsWith("empty-"));
    EXPECT_THAT(folders[1], StartsWith("skipped-"));
}

TEST_F(ZipExtractorTest, FailuresCarryTheMessageAndPathOfTheirKind) {
    const std::string pdf = scratch / "report.zip";
    // The name says ZIP but the content does not, so this one has to be refused by its bytes.
    testing::write_file(pdf, "%PDF-1.7\n1 0 obj << >> endobj\n%%EOF\n");
    const std::string long_data(100, 'x');
    const std::string pipe = scratch / "pipe.zip";
    // The pipe has no writer, so an extractor that simply opened it for reading would block and
    // the test would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case { std::string path; AppError expected; };
    // The archives are built while this table is filled, before the first extraction. Errors about
    // opening an archive or an unsupported method carry its path, while a missing file and damaged
    // data carry an empty one. The two size cases err in opposite directions: 100 stored bytes
    // against 10 declared, and 3 deflated bytes against 10.
    const Case cases[] = {
        {scratch / "missing.zip", AppError::file("File not found. It may have been moved or deleted.", "")},
        {pdf, AppError::file("Couldn't open ZIP file: not a ZIP archive", pdf)},
        {archive("method.zip", {{.name = "a.txt", .data = "a", .method = 1}}),
         AppError::file("Couldn't read ZIP entry: compression method 1 is not supported", scratch / "method.zip")},
        {archive("crc.zip", {{.name = "a.txt", .data = "abc", .crc32 = 1234}}),
         AppError::file("Couldn't read this file.", "")},
        {archive("longer.zip", {{.name = "a.txt", .data = long_data, .declared_size = 10}}),
         AppError::file("Couldn't read this file.", "")},
        {archive("shorter.zip", {{.name = "a.txt", .data = "abc", .method = 8, .declared_size = 10}}),
         AppError::file("Couldn't read this file.", "")},
        // A pipe would wait for ever for a writer that never comes.
        {pipe, AppError::file("Couldn't open ZIP file: not a regular file", pipe)},
        {"/dev/null", AppError::file("Couldn't open ZIP file: not a regular file", "/dev/null")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(extract_zip(testing::local_path(c.path)), std::unexpected(c.expected));
    }
    EXPECT_FALSE(fs::exists(uploads() + "/report-0")) << "no folder for an archive that could not be opened";
}

TEST_F(ZipExtractorTest, EncryptedEntryStopsExtractionAndKeepsWhatWasWritten) {
    // Bit 0 of the flags marks an entry as encrypted. That flag alone decides here, as the data
    // was never enciphered.
    const std::string path = archive("secret.zip", {{.name = "open.txt", .data = "plain"},
                                                    {.name = "secret.txt", .data = "cipher", .flags = 0x0001},
                                                    {.name = "after.txt", .data = "never"}});

    // The whole call fails, so the caller gets no list of files although open.txt is already on
    // disk.
    EXPECT_EQ(extract_zip(testing::local_path(path)),
              std::unexpected(AppError::file("Couldn't read ZIP entry: the entry is encrypted", path)));

    const std::vector<std::string> left = everything_written();
    // The uploads folder, the output folder and open.txt, in sorted order, which puts the file
    // last. after.txt is never reached.
    ASSERT_EQ(left.size(), 3u);
    EXPECT_THAT(left[2], ::testing::EndsWith("/open.txt"));
}

TEST_F(ZipExtractorTest, StopsAnArchiveThatUnpacksPastTheLimit) {
    // Each entry unpacks to 716,800 bytes, which fits under the 1,048,576 of the first limit, but
    // both together make 1,433,600. So the limit has to count across entries. Zeros deflate to
    // very little, so the archive itself stays far below it.
    const std::string zeros(700 * 1024, '\0');
    const std::string path = archive("bomb.zip", {{.name = "one.bin", .data = zeros, .method = 8},
                                                  {.name = "two.bin", .data = zeros, .method = 8}});

    EXPECT_EQ(extract_zip(testing::local_path(path), ExtractLimits{.max_total_bytes = 1 << 20}),
              std::unexpected(AppError::file("This archive unpacks to more than 1 MB, so it wasn't unpacked.", path)));
    // The same archive fits within 2,097,152 bytes, so it was the limit that stopped it and not
    // its content.
    EXPECT_TRUE(extract_zip(testing::local_path(path), ExtractLimits{.max_total_bytes = 2 << 20}));
}

TEST_F(ZipExtractorTest, EveryMethodUnpacksToTheSameBytes) {
    // The deflate fixture sets the bytes that every other method is compared with.
    const std::string reference_path = CORVANE_ZIP_FIXTURES "/method-deflate.zip";
    const auto reference = extract_zip(testing::local_path(reference_path));
    ASSERT_TRUE(reference) << reference.error().message();
    ASSERT_EQ(reference->size(), 2u);
    const std::string long_text = read_file((*reference)[1]);
    // 140,000 bytes in all. This guards the reference itself: if it unpacked short, the archives
    // built from it below would be short too and would still agree with it.
    ASSERT_EQ(long_text.size(), 35000u * 2 + 70000u);

    // Method 93 is Zstandard. This archive and the stored one are built here from the reference's
    // bytes; the other methods come from fixtures.
    const std::string zstandard = archive("method-zstandard.zip", {{.name = "a.txt", .data = read_file((*reference)[0]), .method = 93},
                                                                   {.name = "sub/long.txt", .data = long_text, .method = 93}});
    const std::string stored = archive("method-stored.zip", {{.name = "a.txt", .data = read_file((*reference)[0])},
                                                             {.name = "sub/long.txt", .data = long_text}});
    for (const std::string& path : {std::string(CORVANE_ZIP_FIXTURES "/method-deflate64.zip"),
                                    std::string(CORVANE_ZIP_FIXTURES "/method-bzip2.zip"),
                                    std::string(CORVANE_ZIP_FIXTURES "/method-lzma.zip"),
                                    std::string(CORVANE_ZIP_FIXTURES "/method-xz.zip"),
                                    std::string(CORVANE_ZIP_FIXTURES "/method-ppmd.zip"), zstandard, stored}) {
        SCOPED_TRACE(path);
        const auto written = extract_zip(testing::local_path(path));
        ASSERT_TRUE(written) << written.error().message();
        ASSERT_EQ(written->size(), 2u);
        EXPECT_EQ(read_file((*written)[0]), read_file((*reference)[0]));
        // A plain comparison, as a failed EXPECT_EQ would print texts of 140,000 bytes.
        EXPECT_TRUE(read_file((*written)[1]) == long_text);
    }
}

TEST_F(ZipExtractorTest, DamagedDeflate64DataIsAReadFailure) {
    // A copy in memory, so the fixture on disk stays whole for the other tests.
    std::string bytes = read_file(CORVANE_ZIP_FIXTURES "/method-deflate64.zip");
    // sub/long.txt's compressed data follows a.txt; flip bits in its middle.
    const std::size_t data = bytes.find("sub/long.txt") + 12 + 2000;
    // The 12 added above is the length of "sub/long.txt", and the first match is the name in front
    // of the data. Each of the 64 bytes surely changes, as XOR with a value other than zero never
    // gives the same byte back. The headers are untouched, so the archive still opens and the
    // failure comes from unpacking.
    for (std::size_t i = 0; i < 64; ++i) bytes[data + i] = static_cast<char>(bytes[data + i] ^ 0x5A);
    const std::string path = scratch / "damaged.zip";
    testing::write_file(path, bytes);

    EXPECT_EQ(extract_zip(testing::local_path(path)), std::unexpected(AppError::file("Couldn't read this file.", "")));
}

// Gives each test a one-file archive and an empty folder for planted links to point at. If the
// extractor followed such a link, a.jpg or its folder would show up in `elsewhere`, so the tests
// check that it stays empty.
class PlantedLinkTest : public ZipExtractorTest {
protected:
    void SetUp() override {
        fs::create_directory(elsewhere);
        path = archive("photos.zip", {{.name = "a.jpg", .data = "jpeg"}});
    }

    // Uses the base class's `scratch`, which is already built when the members of this class are
    // initialised.
    std::string elsewhere = scratch / "elsewhere";
    std::string path;
};

TEST_F(PlantedLinkTest, LinkAtTheUploadsFolderIsRefused) {
    // The link stands where the extractor expects its uploads folder. It points at a real,
    // writable folder, so following it would succeed, and the refusal has to come from noticing
    // the link.
    fs::create_directory_symlink(elsewhere, uploads());

    EXPECT_FALSE(extract_zip(testing::local_path(path)));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(PlantedLinkTest, LinkAtTheOutputFolderIsRefused) {
    // The output folder's name holds the time, so plant one for every
    // millisecond of the next few seconds.
    fs::create_directory(uploads());
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    // 5000 links, one for each millisecond from `now` on. The extraction must start within that
    // span for its folder name to meet a link, and planting them uses up part of it.
    for (long long millis = now; millis < now + 5000; ++millis) {
        fs::create_directory_symlink(elsewhere, uploads() + "/photos-" + std::to_string(millis));
    }

    EXPECT_FALSE(extract_zip(testing::local_path(path)));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(PlantedLinkTest, FoldersOfAnotherUserAreRefused) {
    // Only root may give a folder away, so under any other user the test is skipped and not
    // failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    fs::create_directory(uploads());
    // Any id but the caller's own would do, and the caller is 0 here.
    ASSERT_EQ(::chown(uploads().c_str(), 65534, 65534), 0);

    // Root could write into this folder whatever its permissions, so the file system would not
    // object. The error shows that the extractor looks at the owner itself.
    EXPECT_EQ(extract_zip(testing::local_path(path)),
              std::unexpected(AppError::file("Can't read this file. Check its permissions.", "")));
    EXPECT_TRUE(fs::is_empty(uploads()));
}

}  // namespace
}  // namespace corvane::zip
