/*
 * Serializes each JSON value before taking the lock, then writes and flushes it.
 */
#include "output_channel.h"

namespace corvane::headless {

void OutputChannel::write(const Json& line) {
    std::string text = dump_json(line);
    text.push_back('\n');
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

}  // namespace corvane::headless
