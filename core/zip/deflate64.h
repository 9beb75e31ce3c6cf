#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <system_error>
#include <vector>

namespace corvane::zip {

// Streaming decoder for Deflate64 (ZIP method 9): Deflate with a 64 KiB
// window, length code 285 meaning 3 plus 16 extra bits, and distance codes 30
// and 31. No packaged library decodes it, so it lives here, kept small.
class Deflate64Decoder {
public:
    // Hands out the next stretch of compressed bytes; empty when there are no more.
    using Input = std::function<std::expected<std::span<const std::byte>, std::error_code>()>;

    explicit Deflate64Decoder(Input input);

    // The next stretch of decoded bytes, valid until the next call; empty once
    // the final block has ended. Damaged or truncated data is an io_error.
    std::expected<std::span<const std::byte>, std::error_code> next_chunk();

    struct Huffman {
        std::array<std::uint16_t, 16> count{};  // codes of each length
        std::array<std::uint16_t, 288> symbol{};  // symbols in canonical order
    };

private:
    enum class Mode { BlockHeader, Stored, Codes, Done };

    void step();
    void begin_block();
    void begin_stored_block();
    void read_dynamic_tables();
    void copy_stored();
    void decode_symbol();
    void copy_match();

    std::uint32_t bits(unsigned count);
    int decode(const Huffman& table);
    std::byte next_input_byte();

    Input input_;
    std::span<const std::byte> pending_input_;
    std::error_code input_error_;
    std::uint64_t bit_buffer_ = 0;
    unsigned bit_count_ = 0;

    Mode mode_ = Mode::BlockHeader;
    bool final_block_ = false;
    std::uint32_t stored_remaining_ = 0;
    std::uint32_t match_remaining_ = 0;
    std::uint32_t match_distance_ = 0;
    Huffman lengths_;
    Huffman distances_;

    // The last 64 KiB of output followed by the chunk being filled.
    std::vector<std::byte> output_;
    std::size_t output_end_ = 0;
};

}  // namespace corvane::zip
