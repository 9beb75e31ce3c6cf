#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane::cli {

// Where the batch stands while a file is being sent.
struct ProgressView {
    std::string file_name;
    std::uint64_t file_sent = 0;
    std::uint64_t file_total = 0;
    std::uint64_t batch_sent = 0;
    std::optional<std::uint64_t> batch_total;  // none while a size is not known
    std::string speed_and_time_left;           // see transfer_rate.h
};

// "report.pdf [########------------]  40% 18.2 MB of 64.0 MB · 2.1 MB/s · about 4 min left",
// at most `columns` characters wide (the file's name is shortened first), so
// that a terminal never wraps it and redrawing it in place stays one line.
std::string progress_line(const ProgressView& view, std::size_t columns);

}  // namespace corvane::cli
