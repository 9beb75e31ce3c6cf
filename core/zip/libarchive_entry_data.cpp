/*
 * Feeds libarchive a synthetic stream, first a freshly built local header and then the entry's
 * compressed bytes, and hands back the decoded blocks. open() sets up the reader and has it parse
 * the header; next_chunk() then pulls one block at a time, and libarchive calls read_callback
 * whenever it needs input. The callback gets the object's own address, so the object stays on the
 * heap at one place. A failed file read is kept in read_error_, which lets next_chunk() report the
 * real cause instead of a general I/O error.
 */
#include "zip/libarchive_entry_data.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>

#include "zip/record_signatures.h"

namespace corvane::zip {
namespace {

constexpr std::uint16_t kDataDescriptorFlag = 0x0008;
// In a 32-bit size field this value means that the real size is in the Zip64 extra field.
constexpr std::uint64_t kZip64Marker = 0xFFFFFFFF;

class HeaderWriter {
public:
    void u16(std::uint64_t value) { put(value, 2); }
    void u32(std::uint64_t value) { put(value, 4); }
    void u64(std::uint64_t value) { put(value, 8); }
    std::vector<std::byte> take() { return std::move(bytes_); }

private:
    void put(std::uint64_t value, int count) {
        // Lowest byte first, with anything above `count` bytes dropped: 0x0403 written as two
        // bytes gives 03 04.
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::byte>(value >> (8 * i)));
    }
    std::vector<std::byte> bytes_;
};

// Sizes and CRC come from the central directory, so the entry needs no data
// descriptor and libarchive never has to search for where the data ends.
std::vector<std::byte> local_header_for(const EntryRecord& record) {
    // A size equal to the marker also needs Zip64, since in the plain field it would be read as
    // the marker itself.
    const bool zip64 = record.compressed_size >= kZip64Marker || record.uncompressed_size >= kZip64Marker;
    HeaderWriter header;
    header.u32(kLocalHeaderSignature);
    header.u16(zip64 ? 45 : 20);
    // With the descriptor bit left set, libarchive would expect sizes after the data instead of
    // trusting the ones written below.
    header.u16(record.flags & ~kDataDescriptorFlag);
    header.u16(record.method);
    header.u32(0);  // time and date
    header.u32(record.crc32);
    header.u32(zip64 ? kZip64Marker : record.compressed_size);
    header.u32(zip64 ? kZip64Marker : record.uncompressed_size);
    header.u16(1);  // name length: the real name is never taken from libarchive
    // 20 bytes are a 2-byte id, a 2-byte length and two 8-byte sizes. The whole header is thus 31
    // bytes, or 51 with Zip64.
    header.u16(zip64 ? 20 : 0);
    std::vector<std::byte> bytes = header.take();
    bytes.push_back(std::byte{'x'});
    if (zip64) {
        HeaderWriter extra;
        extra.u16(0x0001);
        extra.u16(16);
        // The Zip64 field holds the uncompressed size first, the reverse of the order in the fixed
        // header.
        extra.u64(record.uncompressed_size);
        extra.u64(record.compressed_size);
        const std::vector<std::byte> extra_bytes = extra.take();
        bytes.insert(bytes.end(), extra_bytes.begin(), extra_bytes.end());
    }
    return bytes;
}

std::string describe(archive* reader) {
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : "the entry could not be decoded";
}

}  // namespace

LibarchiveEntryData::LibarchiveEntryData(const ArchiveFile& file, const EntryRecord& record, std::uint64_t data_offset)
    : local_header_(local_header_for(record)), data_(file, data_offset, record.compressed_size) {}

LibarchiveEntryData::~LibarchiveEntryData() {
    if (reader_ != nullptr) archive_read_free(reader_);
}

std::expected<std::unique_ptr<LibarchiveEntryData>, std::string> LibarchiveEntryData::open(const ArchiveFile& file,
                                                                                          const EntryRecord& record,
                                                                                          std::uint64_t data_offset) {
    std::unique_ptr<LibarchiveEntryData> data(new LibarchiveEntryData(file, record, data_offset));
    data->reader_ = archive_read_new();
    if (data->reader_ == nullptr) return std::unexpected("out of memory");
    archive_read_support_format_zip_streamable(data->reader_);
    // The CRC is checked once, by the caller, for every method alike.
    archive_read_set_format_option(data->reader_, "zip", "ignorecrc32", "1");
    if (archive_read_open(data->reader_, data.get(), nullptr, &LibarchiveEntryData::read_callback, nullptr) !=
        ARCHIVE_OK) {
        return std::unexpected(describe(data->reader_));
    }
    archive_entry* entry = nullptr;
    // Error codes are negative and grow more severe downwards, so a mere warning passes and
    // decoding goes on.
    if (archive_read_next_header(data->reader_, &entry) < ARCHIVE_WARN) return std::unexpected(describe(data->reader_));
    return data;
}

// Supplies the header on the first call and a stretch of compressed bytes on each later one. Zero
// tells libarchive the input has ended, -1 that it failed. The buffer must stay valid until the
// next call, which holds because both sources are members of this object.
ssize_t LibarchiveEntryData::read_callback(archive* reader, void* self, const void** buffer) {
    auto& data = *static_cast<LibarchiveEntryData*>(self);
    if (!data.header_sent_) {
        data.header_sent_ = true;
        *buffer = data.local_header_.data();
        return static_cast<ssize_t>(data.local_header_.size());
    }
    auto bytes = data.data_.read_some(SIZE_MAX);
    if (!bytes) {
        data.read_error_ = bytes.error();
        archive_set_error(reader, bytes.error().value(), "%s", bytes.error().message().c_str());
        return -1;
    }
    *buffer = bytes->data();
    return static_cast<ssize_t>(bytes->size());
}

std::expected<std::span<const std::byte>, std::error_code> LibarchiveEntryData::next_chunk() {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(reader_, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return std::span<const std::byte>();
    // Blocks carry their position in the output. After blocks of 10 and 20 bytes the next must
    // start at 30; a gap or overlap is an error, because callers get only the bytes and could not
    // notice it.
    if (status < ARCHIVE_WARN || offset < 0 || static_cast<std::uint64_t>(offset) != produced_) {
        if (read_error_) return std::unexpected(read_error_);
        return std::unexpected(std::make_error_code(std::errc::io_error));
    }
    produced_ += size;
    // The bytes belong to libarchive and last only until the next call on the reader.
    return std::span(static_cast<const std::byte*>(block), size);
}

}  // namespace corvane::zip
