/*
 * Finds a ZIP archive's central directory and turns it into a list of entry records. The search
 * starts from the end of the file, where the end-of-directory record sits, and moves to the ZIP64
 * record if a locator stands directly before it. Either way the result is one location, which is
 * checked against the file layout before any directory record is read. Records are then read one
 * after another, each leaving the reader at the start of the next. The first failure ends the
 * whole read with a message, and no partial list is returned.
 */
#include "zip/central_directory.h"

#include <algorithm>
#include <array>
#include <optional>

#include "zip/little_endian.h"
#include "zip/range_reader.h"
#include "zip/record_signatures.h"

namespace corvane::zip {
namespace {

constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndOfDirectorySize = 56;
constexpr std::size_t kDirectoryRecordSize = 46;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

using Unexpected = std::unexpected<std::string>;

// Common result of the classic and ZIP64 paths, so that the bounds checks in
// read_central_directory are written once.
struct DirectoryLocation {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entry_count = 0;
    std::uint64_t ends_at = 0;  // where the end-of-directory records begin
};

std::string read_failure(std::error_code error) { return "the archive could not be read (" + error.message() + ")"; }

std::uint32_t signature_at(std::span<const std::byte> bytes, std::size_t at) {
    return LittleEndianReader(bytes.subspan(at, 4)).u32();
}

// Returns the record's offset in the file and leaves the bytes it searched in `tail`, which
// locate_directory parses again without a second read.
std::expected<std::uint64_t, std::string> find_end_of_directory(const ArchiveFile& file, std::vector<std::byte>& tail) {
    if (file.size() < kEndOfDirectorySize) return Unexpected("not a ZIP archive");
    const std::uint64_t tail_size = std::min<std::uint64_t>(file.size(), kEndOfDirectorySize + kMaxCommentSize);
    tail.resize(static_cast<std::size_t>(tail_size));
    if (auto read = file.read_at(file.size() - tail_size, tail); !read) return Unexpected(read_failure(read.error()));
    // Scans backwards from the last place where a whole record fits. In a 22-byte file `at` starts
    // at 1 and the condition lowers it to 0 before the first test.
    for (std::size_t at = tail.size() - kEndOfDirectorySize + 1; at-- > 0;) {
        if (signature_at(tail, at) != kEndOfDirectorySignature) continue;
        LittleEndianReader fields{std::span(tail).subspan(at + 20, 2)};
        // The signature bytes may also turn up by chance, so a hit counts only if the comment
        // length it declares fits in the bytes that follow. Extra bytes after the comment are
        // tolerated.
        if (at + kEndOfDirectorySize + fields.u16() <= tail.size()) return file.size() - tail_size + at;
    }
    return Unexpected("not a ZIP archive");
}

std::expected<DirectoryLocation, std::string> read_zip64_end(const ArchiveFile& file, std::uint64_t locator_offset) {
    std::array<std::byte, kZip64LocatorSize> locator{};
    if (auto read = file.read_at(locator_offset, locator); !read) return Unexpected(read_failure(read.error()));
    LittleEndianReader fields(locator);
    fields.skip(4);
    const std::uint32_t record_disk = fields.u32();
    const std::uint64_t record_offset = fields.u64();
    const std::uint32_t disk_count = fields.u32();
    if (record_disk != 0 || disk_count > 1) return Unexpected("archives that span several disks are not supported");
    // The record must fit in front of its locator: with the locator at 1000, the highest accepted
    // offset is 944. The first comparison keeps the subtraction from wrapping.
    if (record_offset > locator_offset || locator_offset - record_offset < kZip64EndOfDirectorySize) {
        return Unexpected("the ZIP64 end of central directory is damaged");
    }
    std::array<std::byte, kZip64EndOfDirectorySize> record{};
    if (auto read = file.read_at(record_offset, record); !read) return Unexpected(read_failure(read.error()));
    LittleEndianReader end(record);
    if (end.u32() != kZip64EndOfDirectorySignature) return Unexpected("the ZIP64 end of central directory is damaged");
    // Passes over the record's own size and the two version fields.
    end.skip(8 + 2 + 2);
    const std::uint32_t disk = end.u32();
    const std::uint32_t directory_disk = end.u32();
    const std::uint64_t entries_on_disk = end.u64();
    DirectoryLocation location;
    location.entry_count = end.u64();
    location.size = end.u64();
    location.offset = end.u64();
    location.ends_at = record_offset;
    // Entries on this disk and entries in total can differ only if part of the directory lies on
    // another disk.
    if (disk != 0 || directory_disk != 0 || entries_on_disk != location.entry_count) {
        return Unexpected("archives that span several disks are not supported");
    }
    return location;
}

std::expected<DirectoryLocation, std::string> locate_directory(const ArchiveFile& file) {
    std::vector<std::byte> tail;
    const auto end_offset = find_end_of_directory(file, tail);
    if (!end_offset) return Unexpected(end_offset.error());

    // A ZIP64 locator, when there is one, directly precedes the end record. It takes priority even
    // if the classic fields hold usable values. The size test keeps the subtraction below from
    // wrapping.
    if (*end_offset >= kZip64LocatorSize) {
        std::array<std::byte, 4> signature{};
        if (auto read = file.read_at(*end_offset - kZip64LocatorSize, signature); !read) {
            return Unexpected(read_failure(read.error()));
        }
        if (signature_at(signature, 0) == kZip64LocatorSignature) {
            return read_zip64_end(file, *end_offset - kZip64LocatorSize);
        }
    }

    // Turns the file offset back into an index in `tail`. For a 100000-byte file the tail holds
    // 65557 bytes and starts at 34443, so a record at 99978 is at index 65535.
    const std::size_t at = static_cast<std::size_t>(*end_offset - (file.size() - tail.size()));
    LittleEndianReader end{std::span(tail).subspan(at, kEndOfDirectorySize)};
    end.skip(4);
    const std::uint16_t disk = end.u16();
    const std::uint16_t directory_disk = end.u16();
    const std::uint16_t entries_on_disk = end.u16();
    DirectoryLocation location;
    location.entry_count = end.u16();
    location.size = end.u32();
    location.offset = end.u32();
    location.ends_at = *end_offset;
    if (disk != 0 || directory_disk != 0 || entries_on_disk != location.entry_count) {
        return Unexpected("archives that span several disks are not supported");
    }
    return location;
}

// Values too large for the record's 32-bit fields live in the ZIP64 extra
// field, in a fixed order, present only for the fields that overflowed.
bool apply_zip64_extra(std::span<const std::byte> extra, EntryRecord& record) {
    // Each block has a 4-byte header, id and size, followed by its data. One to three leftover
    // bytes cannot hold a header and are ignored.
    while (extra.size() >= 4) {
        LittleEndianReader header(extra);
        const std::uint16_t id = header.u16();
        const std::uint16_t size = header.u16();
        if (size > extra.size() - 4) return false;
        const std::span<const std::byte> data = extra.subspan(4, size);
        extra = extra.subspan(4 + size);
        if (id != kZip64ExtraId) continue;
        LittleEndianReader values(data);
        std::size_t needed = 0;
        // The order of this list is the stored order and must not change. If only the header
        // offset is 0xFFFFFFFF, it takes the first 8 bytes; if two fields are, 16 bytes are needed
        // and a block of 8 is refused.
        for (std::uint64_t* field : {&record.uncompressed_size, &record.compressed_size, &record.local_header_offset}) {
            if (*field != 0xFFFFFFFF) continue;
            needed += 8;
            if (needed > data.size()) return false;
            *field = values.u64();
        }
        return true;
    }
    // Without a ZIP64 block the 32-bit values stand as they are, 0xFFFFFFFF included.
    return true;
}

// Reads the 46 fixed bytes, then the name, extra field and comment in stored order. The comment is
// not used but must still be passed over, or the next record would be read from the wrong place.
std::expected<EntryRecord, std::string> read_record(RangeReader& reader) {
    constexpr std::string_view kDamaged = "the central directory is damaged";
    std::array<std::byte, kDirectoryRecordSize> fixed{};
    if (!reader.read_exact(fixed)) return Unexpected(std::string(kDamaged));
    LittleEndianReader fields(fixed);
    if (fields.u32() != kDirectoryRecordSignature) return Unexpected(std::string(kDamaged));
    fields.skip(2 + 2);
    EntryRecord record;
    record.flags = fields.u16();
    record.method = fields.u16();
    fields.skip(2 + 2);
    record.crc32 = fields.u32();
    record.compressed_size = fields.u32();
    record.uncompressed_size = fields.u32();
    const std::uint16_t name_length = fields.u16();
    const std::uint16_t extra_length = fields.u16();
    const std::uint16_t comment_length = fields.u16();
    fields.skip(2 + 2 + 4);
    record.local_header_offset = fields.u32();

    record.stored_name.resize(name_length);
    std::vector<std::byte> extra(extra_length);
    if (!reader.read_exact(std::as_writable_bytes(std::span(record.stored_name))) || !reader.read_exact(extra) ||
        !reader.skip(comment_length)) {
        return Unexpected(std::string(kDamaged));
    }
    // Has to wait until the fixed fields are set, because their values decide which ZIP64 numbers
    // are present.
    if (!apply_zip64_extra(extra, record)) return Unexpected("an entry's ZIP64 field is damaged");
    return record;
}

}  // namespace

std::expected<std::vector<EntryRecord>, std::string> read_central_directory(const ArchiveFile& file) {
    const auto location = locate_directory(file);
    if (!location) return Unexpected(location.error());
    // The directory must lie wholly before the end records, and its size must allow for the
    // claimed count: 100 bytes can hold at most 2 records of 46. Testing the offset first keeps
    // the subtraction from wrapping.
    if (location->offset > location->ends_at || location->size > location->ends_at - location->offset ||
        location->entry_count > location->size / kDirectoryRecordSize) {
        return Unexpected("the central directory is damaged or oversized");
    }

    RangeReader reader(file, location->offset, location->size);
    std::vector<EntryRecord> records;
    // The count is only a claim until the records are read.
    records.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(location->entry_count, 4096)));
    for (std::uint64_t i = 0; i < location->entry_count; ++i) {
        auto record = read_record(reader);
        if (!record) return Unexpected(record.error());
        records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace corvane::zip
