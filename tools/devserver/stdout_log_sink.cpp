/*
 * Writes and flushes each line under one mutex, so concurrent lines never interleave.
 */
#include "stdout_log_sink.h"

namespace corvane::devserver {

void StdoutLogSink::submit(std::string line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace corvane::devserver
