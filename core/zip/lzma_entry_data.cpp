/*
 * Decodes LZMA and XZ entries by running liblzma over the entry's compressed range. open()
 * rebuilds the header that liblzma's .lzma decoder expects, or starts the .xz decoder directly,
 * and decodes one chunk ahead. next_chunk() hands out that stored result first and then calls
 * decode_some() for more. Each chunk points into the shared output_ buffer, so the caller must be
 * done with it before asking for the next.
 */
#include "zip/lzma_entry_data.h"

#include "zip/little_endian.h"

namespace corvane::zip {
namespace {

constexpr std::uint16_t kLzmaMethod = 14;
constexpr std::uint16_t kEndMarkerFlag = 0x0002;  // the LZMA data ends with a marker, not at a known size
constexpr std::size_t kLzmaPropertiesSize = 5;

std::error_code as_error_code(lzma_ret result) {
    if (result == LZMA_MEM_ERROR || result == LZMA_MEMLIMIT_ERROR) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    return std::make_error_code(std::errc::io_error);
}

}  // namespace

LzmaEntryData::LzmaEntryData(const ArchiveFile& file, std::uint64_t data_offset, std::uint64_t compressed_size)
    : compressed_(file, data_offset, compressed_size) {}

// lzma_end also accepts a stream that was only initialised, so an object dropped early in open()
// is destroyed the same way.
LzmaEntryData::~LzmaEntryData() { lzma_end(&stream_); }

std::expected<std::unique_ptr<LzmaEntryData>, std::string> LzmaEntryData::open(const ArchiveFile& file,
                                                                              const EntryRecord& record,
                                                                              std::uint64_t data_offset) {
    std::unique_ptr<LzmaEntryData> data(new LzmaEntryData(file, data_offset, record.compressed_size));
    lzma_ret started;
    if (record.method == kLzmaMethod) {
        // A ZIP entry stores a version, the properties' length and the
        // properties; liblzma wants the properties followed by the size.
        std::array<std::byte, 4 + kLzmaPropertiesSize> stored{};
        // Reading exactly these 9 bytes leaves compressed_ at the first byte of the raw LZMA data,
        // where decode_some() goes on.
        if (!data->compressed_.read_exact(stored)) return std::unexpected("the entry's LZMA header is damaged");
        LittleEndianReader fields(stored);
        fields.skip(2);
        if (fields.u16() != kLzmaPropertiesSize) return std::unexpected("the entry's LZMA header is damaged");
        for (std::size_t i = 0; i < kLzmaPropertiesSize; ++i) {
            data->alone_header_[i] = static_cast<std::uint8_t>(stored[fields.position() + i]);
        }
        // All ones means "size unknown" in a .lzma header, which makes the decoder run until the
        // end marker.
        const std::uint64_t size = (record.flags & kEndMarkerFlag) != 0 ? UINT64_MAX : record.uncompressed_size;
        for (std::size_t i = 0; i < 8; ++i) {
            // The size fills the last 8 of the 13 bytes, lowest byte first: 258 becomes 02 01
            // followed by six zeros.
            data->alone_header_[kLzmaPropertiesSize + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        data->header_to_feed_ = data->alone_header_;
        started = lzma_alone_decoder(&data->stream_, kMaxLzmaDecoderMemory);
    } else {
        started = lzma_stream_decoder(&data->stream_, kMaxLzmaDecoderMemory, 0);
    }
    if (started != LZMA_OK) return std::unexpected("out of memory");

    auto first = data->decode_some();
    // Only the memory limit refuses the entry here; other failures are stored for next_chunk().
    if (!first && first.error() == LZMA_MEMLIMIT_ERROR) {
        return std::unexpected("the entry needs more than " + std::to_string(kMaxLzmaDecoderMemory >> 20) +
                               " MB of memory to unpack");
    }
    // Damaged data is reported when it is read, as for every other method.
    if (first) {
        data->first_chunk_ = *first;
    } else {
        data->first_chunk_ = std::unexpected(as_error_code(first.error()));
    }
    return data;
}

// Returns a non-empty chunk, or an empty one once the stream has ended. Input left over from one
// call stays in stream_ for the next.
std::expected<std::span<const std::byte>, lzma_ret> LzmaEntryData::decode_some() {
    while (!finished_) {
        if (stream_.avail_in == 0 && !input_done_) {
            if (!header_to_feed_.empty()) {
                stream_.next_in = header_to_feed_.data();
                stream_.avail_in = header_to_feed_.size();
                header_to_feed_ = {};
            } else {
                const auto bytes = compressed_.read_some(SIZE_MAX);
                if (!bytes) return std::unexpected(LZMA_DATA_ERROR);
                // An empty read marks the end of the input and switches lzma_code to LZMA_FINISH.
                // Truncated data then ends in an error instead of looping for input that never
                // comes.
                input_done_ = bytes->empty();
                stream_.next_in = reinterpret_cast<const std::uint8_t*>(bytes->data());
                stream_.avail_in = bytes->size();
            }
        }
        stream_.next_out = reinterpret_cast<std::uint8_t*>(output_.data());
        stream_.avail_out = output_.size();
        const lzma_ret result = lzma_code(&stream_, input_done_ ? LZMA_FINISH : LZMA_RUN);
        if (result != LZMA_OK && result != LZMA_STREAM_END) return std::unexpected(result);
        finished_ = result == LZMA_STREAM_END;
        const std::size_t produced = output_.size() - stream_.avail_out;
        // A round may only consume input, as with the 13 header bytes. Returning an empty span
        // then would look like the end of the entry, so the loop continues.
        if (produced > 0) return std::span<const std::byte>(output_.data(), produced);
    }
    return std::span<const std::byte>();
}

std::expected<std::span<const std::byte>, std::error_code> LzmaEntryData::next_chunk() {
    if (first_chunk_) {
        auto first = *first_chunk_;
        // Cleared once taken, so later calls decode anew.
        first_chunk_.reset();
        return first;
    }
    auto decoded = decode_some();
    if (!decoded) return std::unexpected(as_error_code(decoded.error()));
    return *decoded;
}

}  // namespace corvane::zip
