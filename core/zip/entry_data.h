#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <system_error>

namespace corvane::zip {

// The uncompressed bytes of one entry, handed out a stretch at a time so no
// entry is ever held in memory whole.
class EntryData {
public:
    virtual ~EntryData() = default;

    // The next stretch, valid until the next call; empty at the end. Damaged
    // data is an io_error.
    virtual std::expected<std::span<const std::byte>, std::error_code> next_chunk() = 0;
};

}  // namespace corvane::zip
