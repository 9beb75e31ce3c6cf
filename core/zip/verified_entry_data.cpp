/*
 * Passes decoded chunks on while counting them and extending a CRC-32, and fails the read when
 * either disagrees with the declared values.
 */
#include "zip/verified_entry_data.h"

#include <zlib.h>

namespace corvane::zip {

std::expected<std::span<const std::byte>, std::error_code> VerifiedEntryData::next_chunk() {
    const auto damaged = std::unexpected(std::make_error_code(std::errc::io_error));
    auto chunk = decoded_->next_chunk();
    if (!chunk) return chunk;
    if (chunk->empty()) {
        if (produced_ != declared_size_ || crc32_ != declared_crc32_) return damaged;
        return chunk;
    }
    // produced_ never passes declared_size_, so the subtraction can't wrap: with 10 declared and 8
    // produced, a 3-byte chunk fails.
    if (chunk->size() > declared_size_ - produced_) return damaged;
    produced_ += chunk->size();
    crc32_ = crc32_z(crc32_, reinterpret_cast<const Bytef*>(chunk->data()), chunk->size());
    return chunk;
}

}  // namespace corvane::zip
