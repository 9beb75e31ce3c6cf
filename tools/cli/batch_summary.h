#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json/json.h"

namespace corvane::cli {

struct BatchCounts {
    std::size_t uploaded = 0;
    std::size_t skipped = 0;  // already sent before
    std::size_t failed = 0;
    std::size_t cancelled = 0;
};

// "already in Research"; "already sent" when no graph is named.
std::string already_in_phrase(std::string_view graph_name);

// The words the window's status line ends a batch with: "3 uploaded, 2
// already in Research, 1 failed", "2 files already in Research", "12 files
// uploaded to Research". `skipped_graph`: the graph the skipped files were
// in, "" when they were in several.
std::string summary_text(const BatchCounts& counts, std::string_view skipped_graph, std::string_view graph_name);

// What a batch's folders held that cannot be uploaded ("1 unsupported file
// left out"), from the payload of "unsupported-files-left-out"; "" for none.
std::string left_out_text(const Json& payload);

}  // namespace corvane::cli
