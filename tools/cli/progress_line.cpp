/*
 * Lays out the single line that shows a file on its way: name, bar, percentage, batch bytes, then
 * the ready-made speed text. Everything after the name is built first, and the name gets the
 * columns that remain. Widths are counted in code points, not bytes.
 */
#include "progress_line.h"

#include <algorithm>

#include <fmt/core.h>

#include "text/utf8.h"
#include "transfer_rate.h"

namespace corvane::cli {
namespace {

constexpr std::size_t kBarWidth = 20;
constexpr std::size_t kShortestName = 8;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
// once.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string shortened(const std::string& name, std::size_t room) {
    const std::string valid = to_valid_utf8(name);
    if (characters(valid) <= room) return valid;
    if (room == 0) return "";
    // One place is kept for the ellipsis.
    return std::string(first_characters(valid, room - 1)) + "\u2026";
}

}  // namespace

std::string progress_line(const ProgressView& view, std::size_t columns) {
    // A total of 0 gives 100 instead of a division by zero. At 40 percent, 40 * 20 / 100 fills 8
    // cells.
    const std::uint64_t percent = view.file_total == 0 ? 100 : std::min<std::uint64_t>(100, view.file_sent * 100 / view.file_total);
    const std::size_t filled = static_cast<std::size_t>(percent * kBarWidth / 100);
    const std::string bar = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
    const std::string batch = view.batch_total
                                  ? byte_text(view.batch_sent) + " of " + byte_text(*view.batch_total)
                                  : byte_text(view.batch_sent) + " sent";
    std::string rest = fmt::format(" {} {:>3}% {}{}", bar, percent, batch, view.speed_and_time_left);
    const std::size_t rest_width = characters(rest);
    // The test keeps the unsigned subtraction from wrapping when the rest alone is too wide.
    const std::size_t room = columns > rest_width ? columns - rest_width : 0;
    if (room < kShortestName) {
        // A narrow terminal: the file and its bar come first, the rest as it fits.
        const std::string line = shortened(view.file_name, kShortestName) + rest;
        return std::string(first_characters(line, columns));
    }
    return shortened(view.file_name, room) + rest;
}

}  // namespace corvane::cli
