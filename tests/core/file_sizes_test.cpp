/*
 * Checks that commands::file_sizes answers a JSON array with one entry for each path, in the order
 * asked. A readable size is a number, and whatever has no file size is null, so one bad path does
 * not fail the call. An empty file gives 0, which is distinct from null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/file_sizes.h"
#include "fake_command_context.h"
#include "scratch_directory.h"
#include "zip_builder.h"

namespace corvane {
namespace {

using namespace std::string_literals;

class FileSizesTest : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch;
    testing::FakeCommandContext fakes;
};

// A path and the JSON value expected at its position; `what` labels the row when it fails.
struct SizeCase {
    const char* what;
    std::string path;
    Json size;
};

TEST_F(FileSizesTest, EachPathGetsItsSizeOrNullInTheOrderAsked) {
    testing::write_file(scratch / "report.pdf", std::string(1234, 'r'));
    testing::write_file(scratch / "empty.txt", "");
    std::filesystem::create_directory(scratch / "folder.pdf");
    std::filesystem::create_symlink(scratch / "report.pdf", scratch / "link.pdf");
    // The target is never created, so following this link finds nothing.
    std::filesystem::create_symlink(scratch / "gone.pdf", scratch / "dangling.pdf");

    const SizeCase cases[] = {
        {"a regular file", scratch / "report.pdf", 1234},
        {"an empty file", scratch / "empty.txt", 0},
        {"a missing file", scratch / "missing.pdf", nullptr},
        {"a folder", scratch / "folder.pdf", nullptr},
        {"a link, followed", scratch / "link.pdf", 1234},
        {"a link to nothing", scratch / "dangling.pdf", nullptr},
        // Cut at the NUL, this would name report.pdf and answer its size.
        {"a NUL in the path", scratch / "report.pdf"s + '\0' + ".txt", nullptr},
        {"an empty text", "", nullptr},
        {"the same file again", scratch / "report.pdf", 1234},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) paths.push_back(c.path);

    const Result<Json> sizes = commands::file_sizes(fakes.context, paths);

    ASSERT_TRUE(sizes) << sizes.error().message();
    ASSERT_TRUE(sizes->is_array());
    // The loop below indexes both lists together, so their lengths must agree first.
    ASSERT_EQ(sizes->size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ((*sizes)[i], cases[i].size) << cases[i].what;
    }
}

// No paths must still give an array, not null.
TEST_F(FileSizesTest, NoPathsAnswerAnEmptyList) {
    const Result<Json> sizes = commands::file_sizes(fakes.context, {});
    ASSERT_TRUE(sizes);
    EXPECT_EQ(*sizes, Json::array());
}

}  // namespace
}  // namespace corvane
