#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <system_error>

#include "zip/archive_file.h"

namespace corvane::zip {

// Reads one stretch of the archive front to back through a buffer, so many
// small reads (directory records, compressed bits) cost few system calls.
class RangeReader {
public:
    RangeReader(const ArchiveFile& file, std::uint64_t offset, std::uint64_t length)
        : file_(file), next_offset_(offset), remaining_(length) {}

    std::uint64_t remaining() const { return remaining_ + (filled_ - used_); }

    // At most `max` bytes, at least one while any remain; empty at the end.
    std::expected<std::span<const std::byte>, std::error_code> read_some(std::size_t max);

    // Exactly `into.size()` bytes, or an error when the stretch ends first.
    std::expected<void, std::error_code> read_exact(std::span<std::byte> into);

    std::expected<void, std::error_code> skip(std::uint64_t count);

private:
    std::expected<void, std::error_code> refill();

    const ArchiveFile& file_;
    std::uint64_t next_offset_;
    std::uint64_t remaining_;
    std::array<std::byte, 64 * 1024> buffer_{};
    std::size_t filled_ = 0;
    std::size_t used_ = 0;
};

}  // namespace corvane::zip
