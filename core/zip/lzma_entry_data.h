#pragma once

#include <lzma.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zip/central_directory.h"
#include "zip/entry_data.h"
#include "zip/range_reader.h"

namespace corvane::zip {

// The most memory the decoder of one LZMA or XZ entry may claim. A decoder
// allocates the dictionary its header declares before it decodes a byte, so
// without a ceiling a few hostile header bytes ask for gigabytes. The largest
// presets of the usual tools use 64 MB dictionaries; this allows four times that.
inline constexpr std::uint64_t kMaxLzmaDecoderMemory = std::uint64_t{256} << 20;

// Decodes LZMA (method 14) and XZ (method 95) entries with liblzma, which,
// unlike the general-purpose reader, enforces that ceiling.
class LzmaEntryData final : public EntryData {
public:
    // Decodes the first stretch at once, so an entry whose header asks for too
    // much memory is refused here with a message rather than midway.
    static std::expected<std::unique_ptr<LzmaEntryData>, std::string> open(const ArchiveFile& file,
                                                                           const EntryRecord& record,
                                                                           std::uint64_t data_offset);
    ~LzmaEntryData() override;

    std::expected<std::span<const std::byte>, std::error_code> next_chunk() override;

private:
    LzmaEntryData(const ArchiveFile& file, std::uint64_t data_offset, std::uint64_t compressed_size);

    std::expected<std::span<const std::byte>, lzma_ret> decode_some();

    RangeReader compressed_;
    std::array<std::uint8_t, 13> alone_header_{};  // an LZMA entry's properties in the form liblzma reads
    std::span<const std::uint8_t> header_to_feed_;
    bool input_done_ = false;
    bool finished_ = false;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::array<std::byte, 64 * 1024> output_{};
    std::optional<std::expected<std::span<const std::byte>, std::error_code>> first_chunk_;
};

}  // namespace corvane::zip
