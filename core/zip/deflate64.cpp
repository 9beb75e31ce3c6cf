/*
 * Decodes a Deflate64 stream chunk by chunk. Each next_chunk call slides the last 64 KiB of output
 * to the front of the buffer and then runs a small state machine until the buffer is full or the
 * stream ends. A block header selects stored bytes or Huffman codes, and the end of a block leads
 * back to the next header. Bits and bytes are pulled from the input callback as they are needed,
 * so a step can run into missing input; that and malformed data are raised as one exception and
 * become an error code in next_chunk.
 */
#include "zip/deflate64.h"

#include <algorithm>
#include <cstring>

namespace corvane::zip {
namespace {

// Equals the longest distance the tables can give: 49153 plus 14 extra bits, at most 16383, makes
// 65536.
constexpr std::size_t kWindowSize = 64 * 1024;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr unsigned kMaxCodeLength = 15;
constexpr std::size_t kMaxLengthCodes = 286;
constexpr std::size_t kMaxDistanceCodes = 32;
// Two more than a dynamic block may declare: symbols 286 and 287 are needed to complete the fixed
// code but stand for no length, and decode_symbol refuses them.
constexpr std::size_t kFixedLengthCodes = 288;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
// The last entry allows lengths from 3 to 65538, more than one chunk holds, which is why a match
// must be able to continue in a later call.
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr std::array<std::uint16_t, 32> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which code-length code lengths are stored.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                           11, 4, 12, 3, 13, 2, 14, 1, 15};

// Thrown only inside the decoder and caught in next_chunk: it keeps the bit
// reading code free of error plumbing.
struct Damaged {};

// Builds a canonical code; an incomplete code is accepted only when it is a
// single code of one bit, the one incomplete form encoders legitimately write.
void build(Deflate64Decoder::Huffman& table, std::span<const std::uint8_t> lengths) {
    table.count.fill(0);
    for (const std::uint8_t length : lengths) ++table.count[length];
    if (table.count[0] == lengths.size()) throw Damaged{};
    // Counts the codes still free at each length; below zero, more codes are claimed than exist.
    // Lengths 1, 2, 2 leave 1 and then 0, a complete code.
    int left = 1;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        left = (left << 1) - table.count[length];
        if (left < 0) throw Damaged{};
    }
    if (left > 0 && lengths.size() - table.count[0] != 1) throw Damaged{};

    // Sorts symbols by code length, then by value, as decode expects. Lengths {2, 1, 0, 2} give
    // offsets 0 and 1 for lengths 1 and 2, and the symbol order 1, 0, 3.
    std::array<std::uint16_t, kMaxCodeLength + 1> offsets{};
    for (unsigned length = 1; length < kMaxCodeLength; ++length) {
        offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + table.count[length]);
    }
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] != 0) table.symbol[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    }
}

}  // namespace

Deflate64Decoder::Deflate64Decoder(Input input) : input_(std::move(input)), output_(kWindowSize + kChunkSize) {}

std::expected<std::span<const std::byte>, std::error_code> Deflate64Decoder::next_chunk() {
    // Makes room for a full chunk while keeping the history that matches may refer to. This
    // overwrites the span returned by the previous call. The first call has nothing to slide and
    // may fill the whole buffer.
    if (output_end_ > kWindowSize) {
        std::memmove(output_.data(), output_.data() + output_end_ - kWindowSize, kWindowSize);
        output_end_ = kWindowSize;
    }
    // The loop below stops only on a full buffer or in Done, and there is room at this point, so
    // an empty result means the stream has ended.
    const std::size_t chunk_start = output_end_;
    try {
        while (output_end_ < output_.size() && mode_ != Mode::Done) step();
    } catch (const Damaged&) {
        // An error from the input callback is the real cause, so it is reported ahead of the
        // general one.
        if (input_error_) return std::unexpected(input_error_);
        return std::unexpected(std::make_error_code(std::errc::io_error));
    }
    return std::span<const std::byte>(output_).subspan(chunk_start, output_end_ - chunk_start);
}

void Deflate64Decoder::step() {
    switch (mode_) {
    case Mode::BlockHeader: begin_block(); break;
    case Mode::Stored: copy_stored(); break;
    // A match cut off by a full buffer must be finished before the next symbol is decoded.
    case Mode::Codes: match_remaining_ > 0 ? copy_match() : decode_symbol(); break;
    case Mode::Done: break;
    }
}

std::byte Deflate64Decoder::next_input_byte() {
    while (pending_input_.empty()) {
        auto more = input_();
        if (!more) input_error_ = more.error();
        // Bytes are requested only when decoding needs them, so running out here means the data is
        // truncated.
        if (!more || more->empty()) throw Damaged{};
        pending_input_ = *more;
    }
    const std::byte byte = pending_input_.front();
    pending_input_ = pending_input_.subspan(1);
    return byte;
}

// Takes bits from the low end first: with 10110101 buffered, bits(3) returns 5 and leaves 10110. A
// count of 0 returns 0 and reads nothing, which the zero entries in the extra-bit tables rely on.
std::uint32_t Deflate64Decoder::bits(unsigned count) {
    while (bit_count_ < count) {
        bit_buffer_ |= static_cast<std::uint64_t>(next_input_byte()) << bit_count_;
        bit_count_ += 8;
    }
    const auto value = static_cast<std::uint32_t>(bit_buffer_ & ((std::uint64_t{1} << count) - 1));
    bit_buffer_ >>= count;
    bit_count_ -= count;
    return value;
}

// Huffman codes arrive highest bit first, so they are built up one bit at a time. `first` is the
// lowest code of the current length and `index` the number of symbols with shorter codes. With the
// lengths {2, 1, 0, 2}, bits 1 and 1 make code 3, `first` is 2 and `index` 1, so the result is
// symbol[2], which is 3.
int Deflate64Decoder::decode(const Huffman& table) {
    int code = 0;
    int first = 0;
    int index = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        code |= static_cast<int>(bits(1));
        const int count = table.count[length];
        if (code - count < first) return table.symbol[static_cast<std::size_t>(index + (code - first))];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    throw Damaged{};
}

void Deflate64Decoder::begin_block() {
    // The flag belongs to the block that has just ended, so it is tested before another header is
    // read.
    if (final_block_) {
        mode_ = Mode::Done;
        return;
    }
    final_block_ = bits(1) == 1;
    switch (bits(2)) {
    case 0: begin_stored_block(); break;
    case 1: {
        std::array<std::uint8_t, kFixedLengthCodes + kMaxDistanceCodes> fixed{};
        std::fill_n(fixed.begin(), 144, 8);
        std::fill_n(fixed.begin() + 144, 112, 9);
        std::fill_n(fixed.begin() + 256, 24, 7);
        std::fill_n(fixed.begin() + 280, 8, 8);
        std::fill_n(fixed.begin() + kFixedLengthCodes, kMaxDistanceCodes, 5);
        build(lengths_, std::span(fixed).first(kFixedLengthCodes));
        build(distances_, std::span(fixed).subspan(kFixedLengthCodes));
        mode_ = Mode::Codes;
        break;
    }
    case 2: read_dynamic_tables(); break;
    default: throw Damaged{};
    }
}

void Deflate64Decoder::begin_stored_block() {
    // Drops the rest of the current byte, since the length of a stored block starts on a byte
    // boundary.
    bits(bit_count_ % 8);
    const std::uint32_t length = bits(16);
    const std::uint32_t complement = bits(16);
    // The second number must be the first with its bits inverted: 5 goes with 0xFFFA.
    if (length != (~complement & 0xFFFF)) throw Damaged{};
    stored_remaining_ = length;
    mode_ = Mode::Stored;
}

void Deflate64Decoder::copy_stored() {
    if (stored_remaining_ == 0) {
        mode_ = Mode::BlockHeader;
        return;
    }
    // Whole bytes still in the bit buffer come first, then the input directly.
    std::size_t room = std::min<std::size_t>(stored_remaining_, output_.size() - output_end_);
    while (room > 0 && bit_count_ >= 8) {
        output_[output_end_++] = static_cast<std::byte>(bits(8));
        --stored_remaining_;
        --room;
    }
    if (room == 0) return;
    if (pending_input_.empty()) {
        output_[output_end_++] = next_input_byte();  // also fetches the next stretch of input
        --stored_remaining_;
        return;
    }
    // Limited by the block, the output buffer and the input at hand; whatever remains is left to
    // later steps.
    const std::size_t count = std::min(room, pending_input_.size());
    std::memcpy(output_.data() + output_end_, pending_input_.data(), count);
    pending_input_ = pending_input_.subspan(count);
    output_end_ += count;
    stored_remaining_ -= static_cast<std::uint32_t>(count);
}

void Deflate64Decoder::read_dynamic_tables() {
    const std::size_t length_codes = bits(5) + 257;
    const std::size_t distance_codes = bits(5) + 1;
    const std::size_t code_length_codes = bits(4) + 4;
    if (length_codes > kMaxLengthCodes || distance_codes > kMaxDistanceCodes) throw Damaged{};

    std::array<std::uint8_t, 19> code_length_lengths{};
    // Lengths that are not sent stay 0, which build treats as unused symbols.
    for (std::size_t i = 0; i < code_length_codes; ++i) code_length_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits(3));
    Huffman code_lengths;
    build(code_lengths, code_length_lengths);

    // Both tables are sent as one run of lengths, and a repeat may cross from the first into the
    // second, so they are split only after the loop.
    std::array<std::uint8_t, kMaxLengthCodes + kMaxDistanceCodes> lengths{};
    const std::size_t total = length_codes + distance_codes;
    for (std::size_t i = 0; i < total;) {
        const int symbol = decode(code_lengths);
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        std::uint32_t times = 0;
        if (symbol == 16) {
            if (i == 0) throw Damaged{};
            repeated = lengths[i - 1];
            times = 3 + bits(2);
        } else if (symbol == 17) {
            times = 3 + bits(3);
        } else {
            times = 11 + bits(7);
        }
        // Checked before the fill, which would otherwise write past the declared lengths.
        if (i + times > total) throw Damaged{};
        std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(i), times, repeated);
        i += times;
    }
    // Without an end-of-block code the block could never end.
    if (lengths[256] == 0) throw Damaged{};
    build(lengths_, std::span(lengths).first(length_codes));
    build(distances_, std::span(lengths).subspan(length_codes, distance_codes));
    mode_ = Mode::Codes;
}

void Deflate64Decoder::decode_symbol() {
    const int symbol = decode(lengths_);
    if (symbol < 256) {
        output_[output_end_++] = static_cast<std::byte>(symbol);
        return;
    }
    if (symbol == 256) {
        mode_ = Mode::BlockHeader;
        return;
    }
    const auto length_index = static_cast<std::size_t>(symbol - 257);
    if (length_index >= kLengthBase.size()) throw Damaged{};
    // The length's extra bits precede the distance code in the stream, so these reads cannot be
    // reordered. Symbol 266 has index 9, base 13 and one extra bit, giving 13 or 14.
    const std::uint32_t length = kLengthBase[length_index] + bits(kLengthExtra[length_index]);
    const auto distance_index = static_cast<std::size_t>(decode(distances_));
    if (distance_index >= kDistanceBase.size()) throw Damaged{};
    const std::uint32_t distance = kDistanceBase[distance_index] + bits(kDistanceExtra[distance_index]);
    // Early in the stream only the bytes produced so far can be copied. Once the buffer has slid,
    // at least 64 KiB lie before output_end_ and every possible distance fits.
    if (distance > output_end_) throw Damaged{};
    match_remaining_ = length;
    match_distance_ = distance;
}

void Deflate64Decoder::copy_match() {
    // A match that does not fit resumes after the next slide; its source is still there because
    // the slide keeps a full window.
    const std::size_t count = std::min<std::size_t>(match_remaining_, output_.size() - output_end_);
    // Byte by byte on purpose: a match may overlap the bytes it produces.
    std::byte* to = output_.data() + output_end_;
    const std::byte* from = to - match_distance_;
    // With "ab" already written, distance 2 and length 5 produce "ababa", reading bytes this same
    // loop has written.
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    output_end_ += count;
    match_remaining_ -= static_cast<std::uint32_t>(count);
}

}  // namespace corvane::zip
