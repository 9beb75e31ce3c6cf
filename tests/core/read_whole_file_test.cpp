#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <string>
#include <thread>

#include "files/read_whole_file.h"
#include "scratch_directory.h"

namespace corvane {
namespace {

// Bytes that differ from one offset to the next within any window a wrong
// copy could shift, so a lost, doubled or moved block shows.
std::string patterned_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

std::string read_text(const std::string& path, std::size_t max_bytes = kNoLimit) {
    const Result<LocalPath> local = LocalPath::from_outside(path);
    EXPECT_TRUE(local);
    Result<FileBytes> bytes = read_whole_file(*local, max_bytes);
    if (!bytes) {
        ADD_FAILURE() << "read failed";
        return {};
    }
    return std::string(bytes->view());
}

TEST(ReadWholeFile, GivesEveryByteOfSmallAndLargeFiles) {
    // Small files are held on the heap and large ones in a mapping of their own;
    // the sizes sit on both sides of that line and of a page.
    testing::ScratchDirectory scratch;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{20'480},
                                   kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 17}) {
        SCOPED_TRACE(size);
        const std::string expected = patterned_bytes(size);
        const std::string path = scratch / ("file-" + std::to_string(size));
        std::ofstream(path, std::ios::binary) << expected;
        EXPECT_EQ(read_text(path), expected);
    }
}

TEST(ReadWholeFile, KeepsReadingPastTheSizeItWasToldAcrossTheHeapAndMappingLine) {
    // A pipe tells no size, as a file that grows while it is read does not
    // tell its new one: the buffer grows from the heap into a mapping, and
    // every byte must survive each move.
    testing::ScratchDirectory scratch;
    const std::string path = scratch / "growing";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string expected = patterned_bytes((std::size_t{5} << 20) + 123);
    std::thread writer([&] { std::ofstream(path, std::ios::binary) << expected; });
    const std::string got = read_text(path);
    writer.join();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(ReadWholeFile, StopsAtTheLimitItIsGiven) {
    // A file that grew past what it may be holds no more memory than the
    // limit, on the heap or in a mapping; one within it is read whole.
    struct Case {
        std::size_t size;
        std::size_t max_bytes;
        std::size_t expected;
    };
    const Case cases[] = {
        {0, 1, 0},
        {10, 4, 4},
        {10, 10, 10},
        {10, 11, 10},
        {3 * kMiB + 17, kMiB + 1, kMiB + 1},
        {3 * kMiB + 17, 2 * kMiB + 1, 2 * kMiB + 1},
        {3 * kMiB + 17, 3 * kMiB + 18, 3 * kMiB + 17},
    };
    testing::ScratchDirectory scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes read with a limit of " + std::to_string(c.max_bytes));
        const std::string whole = patterned_bytes(c.size);
        const std::string path = scratch / "file";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
        const std::string got = read_text(path, c.max_bytes);
        EXPECT_EQ(got.size(), c.expected);
        EXPECT_TRUE(got == whole.substr(0, c.expected));
    }
}

TEST(ReadWholeFile, AMissingFileIsAFileError) {
    testing::ScratchDirectory scratch;
    const Result<LocalPath> path = LocalPath::from_outside(scratch / "not-there.pdf");
    ASSERT_TRUE(path);
    const Result<FileBytes> bytes = read_whole_file(*path, kNoLimit);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().kind(), AppError::Kind::File);
}

}  // namespace
}  // namespace corvane
