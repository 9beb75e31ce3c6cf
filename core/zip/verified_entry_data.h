#pragma once

#include <cstdint>
#include <memory>

#include "zip/entry_data.h"

namespace corvane::zip {

// Holds a decoder to what the central directory promised: data that runs past
// the declared size is cut off at once (a decompression bomb cannot hide
// behind a small declared size), and the end checks size and CRC-32.
class VerifiedEntryData final : public EntryData {
public:
    VerifiedEntryData(std::unique_ptr<EntryData> decoded, std::uint64_t declared_size, std::uint32_t declared_crc32)
        : decoded_(std::move(decoded)), declared_size_(declared_size), declared_crc32_(declared_crc32) {}

    std::expected<std::span<const std::byte>, std::error_code> next_chunk() override;

private:
    std::unique_ptr<EntryData> decoded_;
    std::uint64_t declared_size_;
    std::uint32_t declared_crc32_;
    std::uint64_t produced_ = 0;
    unsigned long crc32_ = 0;
};

}  // namespace corvane::zip
