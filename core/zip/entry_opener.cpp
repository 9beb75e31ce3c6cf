/*
 * Turns a central directory record into a stream of decoded, checked bytes. open_entry first
 * refuses encrypted and unsupported entries from the record alone, then reads the local header to
 * find where the compressed bytes begin. The method picks one of three decoders, and whichever is
 * chosen is wrapped in VerifiedEntryData with the directory's size and CRC-32. The decoders read
 * lazily through a reference to the ArchiveFile, so the file must outlive the returned object.
 */
#include "zip/entry_opener.h"

#include <array>

#include "zip/deflate64.h"
#include "zip/libarchive_entry_data.h"
#include "zip/little_endian.h"
#include "zip/lzma_entry_data.h"
#include "zip/range_reader.h"
#include "zip/record_signatures.h"
#include "zip/verified_entry_data.h"

namespace corvane::zip {
namespace {

constexpr std::size_t kLocalHeaderSize = 30;

enum Method : std::uint16_t {
    kStored = 0,
    kDeflate = 8,
    kDeflate64 = 9,
    kBzip2 = 12,
    kLzma = 14,
    kZstandard = 93,
    kXz = 95,
    kPpmd = 98,
};

bool is_supported(std::uint16_t method) {
    switch (method) {
    case kStored:
    case kDeflate:
    case kDeflate64:
    case kBzip2:
    case kLzma:
    case kZstandard:
    case kXz:
    case kPpmd:
        return true;
    default:
        return false;
    }
}

class Deflate64EntryData final : public EntryData {
public:
    // The decoder pulls its input through a lambda that holds this object's address, so the object
    // must not be moved or copied once built. compressed_ is declared before decoder_ and
    // therefore outlives it. SIZE_MAX asks for whatever the range reader has buffered.
    Deflate64EntryData(const ArchiveFile& file, std::uint64_t data_offset, std::uint64_t compressed_size)
        : compressed_(file, data_offset, compressed_size),
          decoder_([this] { return compressed_.read_some(SIZE_MAX); }) {}

    std::expected<std::span<const std::byte>, std::error_code> next_chunk() override { return decoder_.next_chunk(); }

private:
    RangeReader compressed_;
    Deflate64Decoder decoder_;
};

// Where the entry's compressed bytes begin: the local header's own name and
// extra field lengths may differ from the directory's.
std::expected<std::uint64_t, std::string> data_offset_of(const ArchiveFile& file, const EntryRecord& record) {
    constexpr std::string_view kBadHeader = "the entry's local header is damaged";
    std::array<std::byte, kLocalHeaderSize> header{};
    if (!file.read_at(record.local_header_offset, header)) return std::unexpected(std::string(kBadHeader));
    LittleEndianReader fields(header);
    if (fields.u32() != kLocalHeaderSignature) return std::unexpected(std::string(kBadHeader));
    fields.skip(2);
    const std::uint16_t local_flags = fields.u16();
    // Bits 0 and 6 mark encryption and strong encryption. They are tested here as well as in the
    // directory record because the two sets of flags can disagree.
    if ((local_flags & 0x0041) != 0) return std::unexpected("the entry is encrypted");
    // Passes over method, time and date, CRC and both sizes, 18 bytes that take the reader from
    // offset 8 to the name length at 26. The sizes used come from the directory.
    fields.skip(2 + 4 + 4 + 4 + 4);
    const std::uint16_t name_length = fields.u16();
    const std::uint16_t extra_length = fields.u16();
    // A header at 200 with an 8-byte name and 20 bytes of extra field puts the data at 200 + 30 +
    // 8 + 20 = 258.
    const std::uint64_t data_offset = record.local_header_offset + kLocalHeaderSize + name_length + extra_length;
    // The offset is tested first so that the subtraction cannot wrap, and no sum with the declared
    // size is formed that could overflow.
    if (data_offset > file.size() || record.compressed_size > file.size() - data_offset) {
        return std::unexpected("the entry's data runs past the end of the archive");
    }
    return data_offset;
}

}  // namespace

std::expected<std::unique_ptr<EntryData>, std::string> open_entry(const ArchiveFile& file, const EntryRecord& record) {
    if (record.encrypted()) return std::unexpected("the entry is encrypted");
    if (!is_supported(record.method)) {
        return std::unexpected("compression method " + std::to_string(record.method) + " is not supported");
    }
    const auto data_offset = data_offset_of(file, record);
    if (!data_offset) return std::unexpected(data_offset.error());

    std::unique_ptr<EntryData> decoded;
    if (record.method == kDeflate64) {
        decoded = std::make_unique<Deflate64EntryData>(file, *data_offset, record.compressed_size);
    } else if (record.method == kLzma || record.method == kXz) {
        auto opened = LzmaEntryData::open(file, record, *data_offset);
        if (!opened) return std::unexpected(opened.error());
        decoded = std::move(*opened);
    } else {
        // Stored, Deflate, bzip2, Zstandard and PPMd entries all end up here.
        auto opened = LibarchiveEntryData::open(file, record, *data_offset);
        if (!opened) return std::unexpected(opened.error());
        decoded = std::move(*opened);
    }
    return std::make_unique<VerifiedEntryData>(std::move(decoded), record.uncompressed_size, record.crc32);
}

}  // namespace corvane::zip
