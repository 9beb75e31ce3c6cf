// Archives made to hurt the extractor: lying directories, entries that share
// their data, names that differ between headers, absurd depth, and decoders
// asked for gigabytes. Each must end in a clean refusal or a bounded result.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lzma.h>

#include <filesystem>

#include "local_paths.h"
#include "scratch_directory.h"
#include "zip/output_folder.h"
#include "zip/zip_extractor.h"
#include "zip_builder.h"

namespace corvane::zip {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::build_zip;
using testing::ZipEntrySpec;

void put_le(std::string& bytes, std::size_t at, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// An XZ stream whose one block header declares an LZMA2 dictionary of
// `dictionary` bytes, followed by a little filler where the data would be.
std::string xz_claiming_dictionary(std::uint32_t dictionary) {
    lzma_stream_flags stream_flags{};
    stream_flags.check = LZMA_CHECK_CRC32;
    std::string bytes(LZMA_STREAM_HEADER_SIZE, '\0');
    EXPECT_EQ(lzma_stream_header_encode(&stream_flags, reinterpret_cast<std::uint8_t*>(bytes.data())), LZMA_OK);

    lzma_options_lzma options{};
    lzma_lzma_preset(&options, 6);
    options.dict_size = dictionary;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_block block{};
    block.check = LZMA_CHECK_CRC32;
    block.compressed_size = LZMA_VLI_UNKNOWN;
    block.uncompressed_size = LZMA_VLI_UNKNOWN;
    block.filters = filters;
    EXPECT_EQ(lzma_block_header_size(&block), LZMA_OK);
    std::string header(block.header_size, '\0');
    EXPECT_EQ(lzma_block_header_encode(&block, reinterpret_cast<std::uint8_t*>(header.data())), LZMA_OK);
    return bytes + header + std::string(64, '\x01');
}

class HostileArchiveTest : public ::testing::Test {
protected:
    std::string archive(const std::string& name, const std::string& bytes) {
        const std::string path = scratch / name;
        testing::write_file(path, bytes);
        return path;
    }

    // Every path under the scratch folder, archives left out.
    std::vector<std::string> everything_written() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(scratch.path())) {
            if (item.path().extension() != ".zip") found.push_back(fs::relative(item.path(), scratch.path()));
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    testing::ScratchDirectory scratch;
};

TEST_F(HostileArchiveTest, DirectoriesClaimingMoreEntriesThanTheyHoldAreRefusedBeforeReading) {
    const std::vector<ZipEntrySpec> one = {{.name = "a.txt", .data = "a"}};
    std::string classic = build_zip(one);
    put_le(classic, classic.size() - 22 + 8, 0xFFFF, 2);  // entries on this disk
    put_le(classic, classic.size() - 22 + 10, 0xFFFF, 2);  // entries in all
    std::string zip64 = build_zip(one, {.zip64 = true});
    const std::size_t end = zip64.rfind("PK\x06\x06");
    put_le(zip64, end + 24, std::uint64_t{1} << 62, 8);
    put_le(zip64, end + 32, std::uint64_t{1} << 62, 8);

    for (const std::string& path : {archive("classic.zip", classic), archive("zip64.zip", zip64)}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(extract_zip(testing::local_path(path)), std::unexpected(AppError::file(
                                         "Couldn't open ZIP file: the central directory is damaged or oversized", path)));
    }
    EXPECT_TRUE(everything_written().empty());
}

TEST_F(HostileArchiveTest, EntriesSharingOneStretchOfDataCountTowardsTheLimitEachTime) {
    // A few kilobytes that a directory naming the same data over and over
    // turns into 40 MB.
    const std::vector<std::size_t> same_data_forty_times(40, 0);
    const std::string path = archive(
        "overlap.zip", build_zip({{.name = "zeros.bin", .data = std::string(1 << 20, '\0'), .method = 8}},
                                 {.directory_order = same_data_forty_times}));
    ASSERT_LT(fs::file_size(path), 8u << 10);

    EXPECT_EQ(extract_zip(testing::local_path(path), ExtractLimits{.max_total_bytes = 8 << 20}),
              std::unexpected(AppError::file("This archive unpacks to more than 8 MB, so it wasn't unpacked.", path)));
}

TEST_F(HostileArchiveTest, TheDirectoryNameIsWrittenWhateverTheLocalHeaderSays) {
    std::string bytes = build_zip({{.name = "good.txt", .data = "kept"}});
    bytes.replace(bytes.find("good.txt"), 8, "../x.txt");  // the first copy is the local header's
    const std::string path = archive("names.zip", bytes);

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    ASSERT_EQ(written->size(), 1u);
    EXPECT_EQ(fs::path(written->front()).filename(), "good.txt");
    EXPECT_EQ(testing::read_file(written->front()), "kept");
    EXPECT_FALSE(fs::exists(scratch / "x.txt"));
}

TEST_F(HostileArchiveTest, ANameNestedHundredsOfFoldersDeepIsWrittenInside) {
    // Deep enough to show the walk holds up; shallow enough that the whole
    // path stays within what the file system calls of the upload accept.
    std::string deep;
    for (int i = 0; i < 500; ++i) deep += "d/";
    const std::string path = archive("deep.zip", build_zip({{.name = deep + "f.txt", .data = "deep"}}));

    const auto written = extract_zip(testing::local_path(path));

    ASSERT_TRUE(written) << written.error().message();
    ASSERT_EQ(written->size(), 1u);
    EXPECT_TRUE(written->front().ends_with("/" + deep + "f.txt"));
    EXPECT_EQ(testing::read_file(written->front()), "deep");
    for (const std::string& item : everything_written()) EXPECT_TRUE(item.starts_with(uploads_folder_name())) << item;
}

TEST_F(HostileArchiveTest, LzmaAndXzEntriesDeclaringHugeDictionariesAreRefusedBeforeDecoding) {
    // Version 9.20, five bytes of properties (lc=3 lp=0 pb=2), a 3.75 GiB dictionary.
    const std::string lzma_data = std::string("\x09\x14\x05\x00\x5D\x00\x00\x00\xF0", 9) + std::string(64, '\0');
    const std::string paths[] = {
        archive("lzma.zip", build_zip({{.name = "a.txt", .data = lzma_data, .method = 14, .declared_size = 100}})),
        archive("xz.zip", build_zip({{.name = "a.txt", .data = xz_claiming_dictionary(3u << 30), .method = 95,
                                      .declared_size = 100}})),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(extract_zip(testing::local_path(path)), std::unexpected(AppError::file(
                                         "Couldn't read ZIP entry: the entry needs more than 256 MB of memory to unpack",
                                         path)));
    }
}

}  // namespace
}  // namespace corvane::zip
