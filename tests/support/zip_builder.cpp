/*
 * Builds ZIP archives in memory, byte by byte, so that a test can make the headers disagree with
 * the contents. build_zip() writes the local headers with their data first, noting each one's
 * offset, CRC and size, then the central directory from those notes, and last the end records that
 * say where the directory lies. Two helpers move whole files to and from disk.
 */
#include "zip_builder.h"

#include <zlib.h>
#include <zstd.h>

#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>

namespace corvane::testing {
namespace {

// Writes the low `bytes` bytes of `value`, least significant first, as ZIP requires: 0x04034b50 in
// 4 bytes becomes 50 4B 03 04, which starts with "PK". Higher bits are dropped.
void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string raw_deflate(const std::string& data) {
    z_stream stream{};
    // Negative window bits ask for bare deflate data without the zlib header and checksum, the
    // form ZIP stores.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so a single Z_FINISH call can complete the stream;
    // the excess is trimmed afterwards.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string zstandard(const std::string& data) {
    std::string out(ZSTD_compressBound(data.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 19));
    return out;
}

// A method other than 8 or 93 keeps the data as it is, while the headers still state that method.
std::string compressed(const ZipEntrySpec& entry) {
    switch (entry.method) {
    case 8: return raw_deflate(entry.data);
    case 93: return zstandard(entry.data);
    default: return entry.data;
    }
}

}  // namespace

std::string build_zip(const std::vector<ZipEntrySpec>& entries, ZipLayout layout) {
    // `layout` is a by-value copy, so filling in the default order leaves the caller's untouched.
    std::vector<std::size_t>& directory_order = layout.directory_order;
    constexpr std::uint64_t kInZip64Field = 0xFFFFFFFF;
    if (directory_order.empty()) {
        directory_order.resize(entries.size());
        std::iota(directory_order.begin(), directory_order.end(), 0);
    }
    struct Written { std::uint64_t offset; std::uint32_t crc; std::uint64_t compressed_size; };
    std::vector<Written> written;
    std::string archive;
    for (const ZipEntrySpec& entry : entries) {
        const std::string data = compressed(entry);
        // The CRC covers the uncompressed data, whatever the method, unless the entry overrides
        // it.
        const auto crc = entry.crc32.value_or(
            static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size())));
        // The offset is taken before the header is appended. A first stored entry named "a" with 5
        // bytes of data takes 30 + 1 + 5 bytes, so the second is noted at 36.
        written.push_back({archive.size(), crc, data.size()});
        put(archive, 0x04034b50, 4);
        put(archive, 63, 2);
        put(archive, entry.flags, 2);
        put(archive, entry.method, 2);
        put(archive, 0, 4);
        put(archive, crc, 4);
        put(archive, data.size(), 4);
        put(archive, entry.declared_size.value_or(entry.data.size()), 4);
        put(archive, entry.name.size(), 2);
        put(archive, 0, 2);
        archive += entry.name;
        archive += data;
    }
    const std::uint64_t directory_offset = archive.size();
    // Each index must be below entries.size(). An order that skips or repeats an entry gives a
    // directory that differs from the local headers.
    for (const std::size_t index : directory_order) {
        const ZipEntrySpec& entry = entries[index];
        put(archive, 0x02014b50, 4);
        put(archive, 0x033F, 2);  // made on Unix, so external attributes carry a mode
        put(archive, 63, 2);
        put(archive, entry.flags, 2);
        put(archive, entry.method, 2);
        put(archive, 0, 4);
        put(archive, written[index].crc, 4);
        const std::uint64_t declared_size = entry.declared_size.value_or(entry.data.size());
        // All ones in a 32-bit field tells the reader to take the value from the ZIP64 extra field
        // after the name.
        put(archive, layout.zip64 ? kInZip64Field : written[index].compressed_size, 4);
        put(archive, layout.zip64 ? kInZip64Field : declared_size, 4);
        put(archive, entry.name.size(), 2);
        // The extra field is a 2-byte tag and a 2-byte length, then three 8-byte values, 28 bytes
        // in all.
        put(archive, layout.zip64 ? 4 + 24 : 0, 2);
        put(archive, 0, 2 + 2 + 2);
        put(archive, entry.external_attributes, 4);
        put(archive, layout.zip64 ? kInZip64Field : written[index].offset, 4);
        archive += entry.name;
        if (layout.zip64) {
            put(archive, 0x0001, 2);
            put(archive, 24, 2);
            // The format fixes this order: uncompressed size, compressed size, offset.
            put(archive, declared_size, 8);
            put(archive, written[index].compressed_size, 8);
            put(archive, written[index].offset, 8);
        }
    }
    const std::uint64_t directory_size = archive.size() - directory_offset;
    if (layout.zip64) {
        const std::uint64_t record_offset = archive.size();
        put(archive, 0x06064b50, 4);
        // The record's size leaves out its signature and this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
        put(archive, 44, 8);
        put(archive, 0x032D, 2);
        put(archive, 45, 2);
        put(archive, 0, 4 + 4);
        put(archive, directory_order.size(), 8);
        put(archive, directory_order.size(), 8);
        put(archive, directory_size, 8);
        put(archive, directory_offset, 8);
        // The locator, which stands right before the ordinary end record, leads readers to the
        // ZIP64 record.
        put(archive, 0x07064b50, 4);
        put(archive, 0, 4);
        put(archive, record_offset, 8);
        put(archive, 1, 4);
    }
    put(archive, 0x06054b50, 4);
    put(archive, 0, 2 + 2);
    // The counts follow the directory order, not `entries`; under ZIP64 all ones defer to the
    // record above.
    put(archive, layout.zip64 ? 0xFFFF : directory_order.size(), 2);
    put(archive, layout.zip64 ? 0xFFFF : directory_order.size(), 2);
    put(archive, layout.zip64 ? kInZip64Field : directory_size, 4);
    put(archive, layout.zip64 ? kInZip64Field : directory_offset, 4);
    put(archive, 0, 2);
    return archive;
}

void write_file(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are flushed before
    // this returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace corvane::testing
