#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane::zip {

// Reads the little-endian fields of ZIP records; the caller has checked the
// record is long enough.
class LittleEndianReader {
public:
    explicit LittleEndianReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::uint64_t u64() { return take(8); }
    void skip(std::size_t count) { at_ += count; }
    std::size_t position() const { return at_; }

private:
    std::uint64_t take(std::size_t count) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value |= static_cast<std::uint64_t>(bytes_[at_ + i]) << (8 * i);
        }
        at_ += count;
        return value;
    }

    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
};

}  // namespace corvane::zip
