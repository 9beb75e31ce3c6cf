#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch_report.h"
#include "core_calls.h"
#include "interrupt_watch.h"

namespace corvane::cli {

struct BatchPlan {
    std::vector<std::string> files;                   // as expand_upload_paths gave them
    std::vector<std::optional<std::uint64_t>> sizes;  // as file_sizes gave them
    std::string graph_id;
    std::string graph_name;
    bool send_anyway = false;
};

// Sends the files one at a time into the graph, as the window's batches do:
// each first attempt in order, then the files that failed for a while again
// after the core's batch waits. Ctrl-C aborts the file being sent and ends
// the batch. Returns the exit status.
int run_upload_batch(CoreCalls& core, InterruptWatch& interrupts, BatchReport& report, const BatchPlan& plan);

}  // namespace corvane::cli
