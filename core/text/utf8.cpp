/*
 * Tests, repairs and cuts UTF-8 text. One routine judges the sequence at a given position, and the
 * validity check, the repair and the character count all step by the length it returns, so they
 * agree on where characters start. The repair copies well-formed sequences unchanged and asks a
 * second routine how many bytes each U+FFFD replaces. No state is kept between calls, and empty
 * input counts as valid.
 */
#include "text/utf8.h"

#include <algorithm>
#include <cstddef>

namespace corvane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `at`, or 0 when there is none
// (the ranges of the Unicode standard's table of well-formed byte sequences).
std::size_t sequence_length(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto in = [&](std::size_t i, unsigned lo, unsigned hi) {
        return i < s.size() && byte(i) >= lo && byte(i) <= hi;
    };
    const unsigned lead = byte(at);
    if (lead <= 0x7F) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return in(at + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would
        // encode a surrogate.
        const unsigned lo = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = lead == 0xED ? 0x9F : 0xBF;
        return in(at + 1, lo, hi) && in(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0, a second byte below 90 would be overlong; after F4, one above 8F would pass
        // U+10FFFF.
        const unsigned lo = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = lead == 0xF4 ? 0x8F : 0xBF;
        return in(at + 1, lo, hi) && in(at + 2, 0x80, 0xBF) && in(at + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// How many bytes one replacement character stands for: the longest prefix of
// a sequence that could still have become valid, at least one byte.
std::size_t invalid_run_length(std::string_view s, std::size_t at) {
    const unsigned lead = static_cast<unsigned char>(s[at]);
    std::size_t expected = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
    std::size_t length = 1;
    while (length < expected && at + length < s.size()) {
        // Padding with 0x80 asks whether the prefix could still be completed. For E2 82 41, the
        // probe E2 82 80 passes and E2 82 41 fails, so the run is 2 and the 0x41 survives as "A".
        std::string probe(s.substr(at, length + 1));
        probe.append(expected - length - 1, '\x80');
        if (sequence_length(probe, 0) == 0) break;
        ++length;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequence_length(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequence_length(bytes, i);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            i += invalid_run_length(bytes, i);
        }
    }
    return out;
}

std::string_view first_characters(std::string_view valid_utf8, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < valid_utf8.size() && seen < count; ++seen) {
        // Stepping at least one byte keeps the loop moving if the text is malformed after all.
        end += std::max<std::size_t>(sequence_length(valid_utf8, end), 1);
    }
    return valid_utf8.substr(0, end);
}

}  // namespace corvane
