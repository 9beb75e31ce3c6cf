#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <system_error>

#include "files/local_path.h"
#include "files/unique_fd.h"

namespace corvane::zip {

// The archive opened for positioned reads, so entry data can be read in any
// order without a shared file position.
class ArchiveFile {
public:
    // Only a regular file opens; anything else (a pipe or a device named
    // *.zip) is refused with kNotARegularFile before a read could wait on it.
    static std::expected<ArchiveFile, std::error_code> open(const LocalPath& path);
    static constexpr std::errc kNotARegularFile = std::errc::not_supported;

    std::uint64_t size() const { return size_; }

    // Fills `into` from `offset`; reading past the end is an error, as every
    // caller knows how many bytes the archive promised.
    std::expected<void, std::error_code> read_at(std::uint64_t offset, std::span<std::byte> into) const;

private:
    ArchiveFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

    UniqueFd fd_;
    std::uint64_t size_;
};

}  // namespace corvane::zip
