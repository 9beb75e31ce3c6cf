/*
 * Exercises commands::expand_upload_paths on lists that mix plain paths and ZIP archives. Each
 * test writes its archives to a scratch directory, expands a list, then checks the returned paths
 * and the log events. An archive is replaced, at its own position, by the files unpacked from it,
 * while other paths pass through as given. A failure ends the whole call with an error and no
 * upload_paths_expanded event.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/upload.h"
#include "fake_command_context.h"
#include "log_capture.h"
#include "scratch_directory.h"
#include "zip/output_folder.h"
#include "zip_builder.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_literals;

class ExpandUploadPathsTest : public ::testing::Test {
protected:
    // Writes a real ZIP file into the scratch directory and returns its path, so the code under
    // test reads it from disk.
    std::string archive(const std::string& name, const std::vector<testing::ZipEntrySpec>& entries) {
        const std::string path = scratch / name;
        testing::write_file(path, testing::build_zip(entries));
        return path;
    }

    // The name of the output folder is not fixed, so tests take it from an unpacked path. This
    // works for entries at the top level of an archive.
    std::string unpacked_folder(const std::string& unpacked_path) {
        return std::filesystem::path(unpacked_path).parent_path().string();
    }

    testing::ScratchDirectory scratch;
    testing::FakeCommandContext fakes;
    AppContext& context = fakes.context;
    testing::LogCapture log;
};

TEST_F(ExpandUploadPathsTest, ArchivesTakeTheirPlaceAndEverythingElsePassesUnchanged) {
    // The capital extension still counts as an archive, while .zipx below does not and passes
    // through. Four plain paths plus the two entries of this archive make six results; the
    // repeated report.pdf is kept.
    const std::string photos = archive("photos.ZIP", {{.name = "a.jpg", .data = "a"}, {.name = "b.png", .data = "b"}});
    const std::string zipx = archive("data.zipx", {{.name = "x.txt", .data = "x"}});

    const auto expanded = commands::expand_upload_paths(
        context, {"/tmp/report.pdf", photos, "/no/such/notes.txt", zipx, "/tmp/report.pdf"});

    ASSERT_TRUE(expanded) << expanded.error().message();
    // Must come before the index below, which needs a second element.
    ASSERT_EQ(expanded->size(), 6u);
    const std::string folder = unpacked_folder((*expanded)[1]);
    EXPECT_THAT(*expanded, ElementsAre("/tmp/report.pdf", folder + "/a.jpg", folder + "/b.png", "/no/such/notes.txt",
                                       zipx, "/tmp/report.pdf"));
    EXPECT_THAT(log.events_named("upload_paths_expanded"), ElementsAre("upload_paths_expanded count=6"));
}

TEST_F(ExpandUploadPathsTest, AnArchiveListedTwiceIsUnpackedTwice) {
    const std::string photos = archive("photos.zip", {{.name = "a.jpg", .data = "a"}});

    const auto expanded = commands::expand_upload_paths(context, {photos, photos});

    ASSERT_TRUE(expanded) << expanded.error().message();
    ASSERT_EQ(expanded->size(), 2u);
    EXPECT_TRUE(std::filesystem::exists((*expanded)[0]));
    EXPECT_TRUE(std::filesystem::exists((*expanded)[1]));
}

TEST_F(ExpandUploadPathsTest, EmptyInputGivesAnEmptyList) {
    const auto expanded = commands::expand_upload_paths(context, {});

    ASSERT_TRUE(expanded);
    EXPECT_THAT(*expanded, IsEmpty());
    EXPECT_THAT(log.events_named("upload_paths_expanded"), ElementsAre("upload_paths_expanded count=0"));
}

TEST_F(ExpandUploadPathsTest, FirstArchiveThatFailsEndsTheCall) {
    const std::string good = archive("good.zip", {{.name = "a.txt", .data = "a"}});
    const std::string missing = scratch / "missing.Zip";

    const auto expanded = commands::expand_upload_paths(context, {"/tmp/a.pdf", good, missing, "/tmp/b.pdf"});

    // The missing archive fails after good.zip has been unpacked, hence one zip_extracted event.
    // The error carries an empty path.
    EXPECT_EQ(expanded, std::unexpected(AppError::file("File not found. It may have been moved or deleted.", "")));
    EXPECT_THAT(log.events_named("upload_paths_expanded"), IsEmpty());
    EXPECT_THAT(log.events_named("zip_extracted"), ::testing::SizeIs(1));
}

TEST_F(ExpandUploadPathsTest, APathNoFileCanHaveFailsTheCallBeforeAnythingIsUnpacked) {
    const std::string photos = archive("photos.zip", {{.name = "a.jpg", .data = "a"}});
    // This is a valid ZIP too. If the path below were cut at its NUL, it would name this file,
    // which could then be opened and unpacked.
    archive("report.docx", {{.name = "word/document.xml", .data = "<w/>"}});
    // JSON may spell out a NUL, and the page's strings arrive exactly as sent.
    const Json args = Json::parse(R"({"paths":[")" + photos + R"(",")" + scratch.path() + R"(/report.docx\u0000.zip"]})");

    const auto expanded = commands::expand_upload_paths(context, args["paths"].get<std::vector<std::string>>());

    // The s suffix keeps the characters after the NUL; a plain literal would end there.
    EXPECT_EQ(expanded, std::unexpected(AppError::file_not_found(scratch / "report.docx\0.zip"s)));
    // photos.zip comes first in the list, so its absence here shows that the paths are checked
    // before any unpacking begins.
    EXPECT_FALSE(std::filesystem::exists(scratch / zip::uploads_folder_name())) << "nothing may be unpacked";
    EXPECT_THAT(log.events_named("upload_paths_expanded"), IsEmpty());
}

}  // namespace
}  // namespace corvane
