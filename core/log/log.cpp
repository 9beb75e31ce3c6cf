/*
 * Formats each enabled event on the calling thread and hands it to one shared sink.
 */
#include "log/log.h"

#include <atomic>
#include <chrono>

#include "log/log_line.h"

namespace corvane::log {
namespace {

std::atomic<LineSink*> g_sink{nullptr};

}  // namespace

LineSink* install(LineSink* sink) { return g_sink.exchange(sink); }

// Levels count up from Error (0), so Debug (3) exceeds Info (2) and is dropped.
bool enabled(Level level) { return level <= Level::Info; }

void emit(Level level, std::string_view message, Fields fields) {
    if (!enabled(level)) return;
    LineSink* sink = g_sink.load(std::memory_order_acquire);
    if (sink == nullptr) return;
    sink->submit(format_line(std::chrono::system_clock::now(), level, message, fields));
}

}  // namespace corvane::log
