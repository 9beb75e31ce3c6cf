/*
 * Serves a byte range of the archive from a 64 KiB buffer. read_some() lends out pieces of that
 * buffer and refills it only when it is used up, so a returned span is valid until a later read
 * refills it. read_exact() copies out of such pieces.
 */
#include "zip/range_reader.h"

#include <algorithm>
#include <cstring>

namespace corvane::zip {

std::expected<void, std::error_code> RangeReader::refill() {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
    // The counters move only after a successful read. A range of 70000 bytes is loaded as 65536
    // and then 4464.
    if (auto read = file_.read_at(next_offset_, std::span(buffer_).first(want)); !read) return read;
    next_offset_ += want;
    remaining_ -= want;
    filled_ = want;
    used_ = 0;
    return {};
}

std::expected<std::span<const std::byte>, std::error_code> RangeReader::read_some(std::size_t max) {
    if (used_ == filled_ && remaining_ > 0) {
        if (auto refilled = refill(); !refilled) return std::unexpected(refilled.error());
    }
    const std::size_t count = std::min(max, filled_ - used_);
    const std::span<const std::byte> bytes = std::span(buffer_).subspan(used_, count);
    used_ += count;
    return bytes;
}

std::expected<void, std::error_code> RangeReader::read_exact(std::span<std::byte> into) {
    while (!into.empty()) {
        auto bytes = read_some(into.size());
        if (!bytes) return std::unexpected(bytes.error());
        // `into` is not empty here, so an empty piece can only mean that the range has ended.
        if (bytes->empty()) return std::unexpected(std::make_error_code(std::errc::io_error));
        std::memcpy(into.data(), bytes->data(), bytes->size());
        into = into.subspan(bytes->size());
    }
    return {};
}

std::expected<void, std::error_code> RangeReader::skip(std::uint64_t count) {
    // Buffered bytes are dropped first and the rest is jumped over without reading: with 100
    // buffered, skipping 300 moves next_offset_ by 200.
    const std::uint64_t buffered = std::min<std::uint64_t>(count, filled_ - used_);
    used_ += static_cast<std::size_t>(buffered);
    count -= buffered;
    if (count > remaining_) return std::unexpected(std::make_error_code(std::errc::io_error));
    next_offset_ += count;
    remaining_ -= count;
    return {};
}

}  // namespace corvane::zip
