/*
 * Tests validate_file, which returns a file's size or the reason it can't be uploaded, and
 * content_type_for, which maps an extension to a MIME type. The fixture creates files of exact
 * sizes in a scratch directory. The checks have a fixed order, so a file with several faults
 * reports the first one: missing, then empty, then too large, then of an unsupported type.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_directory.h"
#include "local_paths.h"
#include "services/file_validation.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using upload_service::content_type_for;
using upload_service::validate_file;

// Builds the expected message. With no extension it begins with a bare dot: ". files aren't
// supported."
std::string unsupported(std::string_view extension) {
    return "." + std::string(extension) + " files aren't supported. Try PDF, DOCX, or images.";
}

class FileValidationTest : public ::testing::Test {
protected:
    // Sizes above a few bytes are sparse, so a 100 MB case costs nothing.
    std::string file(const std::string& name, std::uintmax_t size) {
        const std::string path = scratch_ / name;
        // Writes at most 8 bytes, then resize_file sets the exact size. For size 0 nothing is
        // written and the file stays empty.
        std::ofstream(path, std::ios::binary) << std::string(std::min<std::uintmax_t>(size, 8), 'x');
        fs::resize_file(path, size);
        return path;
    }

    testing::ScratchDirectory scratch_;
};

// The limit is 50 × 1024 × 1024 = 52,428,800 bytes, and that size itself passes. Sizes in messages
// are rounded up: one byte more reads as 51 MB, and 60,000,000 bytes (about 57.2 MB) as 58 MB.
// huge.xyz and empty.zip have an unsupported type too, but size and emptiness are judged first. A
// name such as .md counts as having no extension.
TEST_F(FileValidationTest, JudgesExistenceThenEmptinessThenSizeThenType) {
    struct Case {
        std::string name;
        std::uintmax_t size;
        Result<std::uint64_t> expected;  // File errors carry the path, filled in below
    };
    // The path is left empty because the scratch directory is not known to the table.
    const auto fails = [](std::string message) { return std::unexpected(AppError::file(std::move(message), "")); };
    const Case cases[] = {
        {"one.txt", 1, 1},
        {"exact.pdf", 52'428'800, 52'428'800},
        {"over.pdf", 52'428'801, fails("This file is too large (51 MB). Maximum size is 50 MB.")},
        {"hundred.pdf", 104'857'600, fails("This file is too large (100 MB). Maximum size is 50 MB.")},
        {"huge.xyz", 60'000'000, fails("This file is too large (58 MB). Maximum size is 50 MB.")},
        {"empty.pdf", 0, fails("This file is empty.")},
        {"empty.zip", 0, fails("This file is empty.")},
        {"REPORT.PDF", 10, 10},
        {"Photo.JPEG", 10, 10},
        {"Clip.MOV", 10, 10},
        {"DATA.CSV", 10, 10},
        {"r\xC3\xA9sum\xC3\xA9.Docx", 10, 10},
        {"notes", 10, fails(unsupported(""))},
        {"notes.", 10, fails(unsupported(""))},
        {".md", 10, fails(unsupported(""))},
        {"archive.zip", 10, fails(unsupported("zip"))},
        {"backup.tar.gz", 10, fails(unsupported("gz"))},
        {"book.\xC3\x89PUB", 10, fails(unsupported("\xC3\xA9pub"))},  // É lowers to é: not "epub"
        {"odd.\xFF", 10, fails(unsupported(""))},                      // an extension that is not UTF-8 is none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name, c.size);
        Result<std::uint64_t> expected = c.expected;
        // Rebuilds the error with the real path, so that the comparison covers the path as well as
        // the message.
        if (!expected) expected = std::unexpected(AppError::file(expected.error().message(), path));
        EXPECT_EQ(validate_file(testing::local_path(path)), expected);
    }
}

// An unsupported extension or a missing parent folder makes no difference, since existence is
// judged first.
TEST_F(FileValidationTest, AMissingFileIsNotFoundWhateverItsName) {
    for (const std::string name : {"gone.pdf", "gone.exe", "no/such/dir/a.txt"}) {
        const std::string path = scratch_ / name;
        EXPECT_EQ(validate_file(testing::local_path(path)),
                  std::unexpected(AppError::file("File not found. It may have been moved or deleted.", path)));
    }
}

TEST_F(FileValidationTest, ALinkIsJudgedByItsTargetsSizeAndItsOwnName) {
    // Here the link has a good extension and its target a bad one, and the link passes. link.bin
    // below is the reverse and is refused, so the type comes from the name that was given.
    fs::create_symlink(file("target.bin", 5), scratch_ / "link.txt");
    fs::create_symlink(file("target.txt", 0), scratch_ / "empty-link.txt");
    fs::create_symlink(file("other.txt", 5), scratch_ / "link.bin");
    fs::create_symlink(scratch_ / "nowhere.txt", scratch_ / "dangling.txt");

    EXPECT_EQ(validate_file(testing::local_path(scratch_ / "link.txt")), 5u);
    EXPECT_EQ(validate_file(testing::local_path(scratch_ / "empty-link.txt")),
              std::unexpected(AppError::file("This file is empty.", scratch_ / "empty-link.txt")));
    EXPECT_EQ(validate_file(testing::local_path(scratch_ / "link.bin")),
              std::unexpected(AppError::file(unsupported("bin"), scratch_ / "link.bin")));
    EXPECT_EQ(validate_file(testing::local_path(scratch_ / "dangling.txt")),
              std::unexpected(AppError::file("File not found. It may have been moved or deleted.",
                                             scratch_ / "dangling.txt")));
}

// The name decides for a folder: folder.pdf passes and folder fails for lack of an extension. The
// size returned for a folder is left unchecked, because it depends on the file system.
TEST_F(FileValidationTest, ADirectoryIsJudgedByItsNameAlone) {
    fs::create_directory(scratch_ / "folder.pdf");
    fs::create_directory(scratch_ / "folder");
    EXPECT_TRUE(validate_file(testing::local_path(scratch_ / "folder.pdf")));
    EXPECT_EQ(validate_file(testing::local_path(scratch_ / "folder")),
              std::unexpected(AppError::file(unsupported(""), scratch_ / "folder")));
}

// These paths need not exist, as the name alone decides. A dot in a parent folder does not count,
// so dir.pdf/notes has no type.
TEST(ContentType, IsChosenByTheExtensionInAnyCase) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"REPORT.PDF", "application/pdf"},
        {"Photo.JPEG", "image/jpeg"},
        {"photo.jpg", "image/jpeg"},
        {"Clip.MOV", "video/quicktime"},
        {"a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"a.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"a.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"a.md", "text/markdown"},
        {"a.epub", "application/epub+zip"},
        {"a.svg", "image/svg+xml"},
        {"a.m4a", "audio/m4a"},
        {"a.wav", "audio/wav"},
        {"dir.pdf/notes", std::nullopt},
        {"archive.zip", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(content_type_for(path), expected);
    }
}

}  // namespace
}  // namespace corvane
