/*
 * Feeds hand-built Deflate64 streams to Deflate64Decoder and compares the whole output, or the
 * error, with what the format calls for. StreamWriter collects bits into bytes, and decode()
 * passes the finished stream to the decoder and drains it chunk by chunk. The cases cover the
 * longest length code, the furthest distance code, and streams that are damaged or cut short.
 */
#include <gtest/gtest.h>

#include <string>

#include "zip/deflate64.h"

namespace corvane::zip {
namespace {

// Writes a Deflate64 stream by hand, for the codes an encoder rarely emits.
class StreamWriter {
public:
    // Plain numbers, such as block headers and extra bits, go least significant bit first, the
    // reverse of the Huffman codes written by code().
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bit((value >> i) & 1);
    }
    // Follows the fixed Huffman table, whose code length depends on the symbol's range. For
    // example, 'a' (97) becomes 0x91 in 8 bits, 256 (end of block) becomes 0 in 7 bits, and 285
    // becomes 0xC5 in 8 bits.
    void fixed_symbol(int symbol) {
        if (symbol < 144) return code(0x30 + symbol, 8);
        if (symbol < 256) return code(0x190 + symbol - 144, 9);
        if (symbol < 280) return code(symbol - 256, 7);
        code(0xC0 + symbol - 280, 8);
    }
    void fixed_distance(int distance_code) { code(distance_code, 5); }
    // The three header bits are padded to a byte boundary, so the two 16-bit lengths and the raw
    // data start on whole bytes. The size must fit in 16 bits, so `data` may hold at most 65535
    // bytes.
    void stored_block(const std::string& data, bool final) {
        bits(final ? 1 : 0, 1);
        bits(0, 2);
        while (used_ != 0) bit(0);
        bits(static_cast<std::uint32_t>(data.size()), 16);
        bits(static_cast<std::uint32_t>(~data.size() & 0xFFFF), 16);
        bytes_ += data;
    }
    std::string bytes() const { return bytes_; }

private:
    // Huffman codes go most significant bit first.
    void code(int value, int length) {
        for (int i = length - 1; i >= 0; --i) bit((value >> i) & 1);
    }
    // Bits fill each byte from its low end, and a new zero byte is added when the previous one is
    // full.
    void bit(unsigned value) {
        if (used_ == 0) bytes_ += '\0';
        bytes_.back() = static_cast<char>(bytes_.back() | (value << used_));
        used_ = (used_ + 1) % 8;
    }
    std::string bytes_;
    int used_ = 0;
};

std::expected<std::string, std::error_code> decode(const std::string& stream) {
    bool handed_out = false;
    Deflate64Decoder decoder([&]() -> std::expected<std::span<const std::byte>, std::error_code> {
        // An empty span tells the decoder that the input has ended; the whole stream is handed
        // over in the first call.
        if (handed_out) return std::span<const std::byte>();
        handed_out = true;
        return std::as_bytes(std::span(stream));
    });
    std::string out;
    while (true) {
        auto chunk = decoder.next_chunk();
        if (!chunk) return std::unexpected(chunk.error());
        if (chunk->empty()) return out;
        out.append(reinterpret_cast<const char*>(chunk->data()), chunk->size());
    }
}

TEST(Deflate64, LengthCode285CarriesSixteenExtraBits) {
    StreamWriter stream;
    stream.bits(1, 1);  // final
    stream.bits(1, 2);  // fixed codes
    stream.fixed_symbol('a');
    stream.fixed_symbol(285);
    // The extra bits are added to a base length of 3. With distance 1 the match repeats the single
    // 'a' 60000 times, which makes 60001 bytes with the literal.
    stream.bits(60000 - 3, 16);  // one match of 60000 bytes
    stream.fixed_distance(0);  // distance 1
    stream.fixed_symbol(256);

    EXPECT_TRUE(decode(stream.bytes()) == std::string(60001, 'a'));
}

TEST(Deflate64, DistanceCode31ReachesBackPast48KiB) {
    std::string history;
    // The pattern repeats every 251 bytes, so a copy taken from a slightly wrong distance would
    // give different bytes.
    for (int i = 0; i < 49153; ++i) history += static_cast<char>(i % 251);
    StreamWriter stream;
    stream.stored_block(history, false);
    stream.bits(1, 1);
    stream.bits(1, 2);
    stream.fixed_symbol(257);  // length 3
    stream.fixed_distance(31);
    stream.bits(0, 14);  // distance 49153: the very first byte
    stream.fixed_symbol(256);

    EXPECT_TRUE(decode(stream.bytes()) == history + history.substr(0, 3));
}

TEST(Deflate64, DamagedStreamsAreReadErrors) {
    StreamWriter reaches_before_start;
    reaches_before_start.bits(1, 1);
    reaches_before_start.bits(1, 2);
    reaches_before_start.fixed_symbol('a');
    reaches_before_start.fixed_symbol(257);
    reaches_before_start.fixed_distance(1);  // distance 2 with one byte written
    reaches_before_start.fixed_symbol(256);

    StreamWriter reserved_block_type;
    reserved_block_type.bits(1, 1);
    reserved_block_type.bits(3, 2);

    StreamWriter truncated;
    truncated.bits(1, 1);
    truncated.bits(1, 2);
    truncated.fixed_symbol('a');

    for (const std::string& stream : {reaches_before_start.bytes(), reserved_block_type.bytes(), truncated.bytes(),
                                      std::string()}) {
        EXPECT_EQ(decode(stream), std::unexpected(std::make_error_code(std::errc::io_error)));
    }
}

}  // namespace
}  // namespace corvane::zip
