#pragma once

#include "command_line.h"
#include "core_calls.h"
#include "interrupt_watch.h"

namespace corvane::cli {

// corvane upload: finds the account and the graph, expands the paths as a
// drop on the window does, and sends the batch. Returns the exit status.
int run_upload(CoreCalls& core, InterruptWatch& interrupts, const UploadOptions& options);

}  // namespace corvane::cli
