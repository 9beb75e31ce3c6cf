// What an event costs the thread that logs it, while the disk is slow and
// while the queue is full. Callers must stay in the low microseconds whatever
// the disk does; the synchronous case shows what they would pay otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "log/file_log_sink.h"
#include "log/log.h"

namespace {

using namespace std::chrono_literals;
using corvane::log::QueuedLineSink;

// A disk that takes 2 ms for every write, however small.
void slow_disk_write(std::string_view) { std::this_thread::sleep_for(2ms); }

struct SlowDiskLine {
    static std::unique_ptr<QueuedLineSink> sink;
};
std::unique_ptr<QueuedLineSink> SlowDiskLine::sink;

void emit_typical_event() {
    corvane::log::info("upload_http_response",
                       {{"endpoint", "/api/v1/files/upload"}, {"status", 201}, {"graph_id", "g-4821"}});
}

void BM_EmitWithSlowDisk(benchmark::State& state) {
    if (state.thread_index() == 0) {
        SlowDiskLine::sink = std::make_unique<QueuedLineSink>(&slow_disk_write);
        corvane::log::install(SlowDiskLine::sink.get());
    }
    for (auto _ : state) emit_typical_event();
    if (state.thread_index() == 0) {
        corvane::log::install(nullptr);
        state.counters["dropped"] = static_cast<double>(SlowDiskLine::sink->dropped());
        SlowDiskLine::sink.reset();
    }
}
BENCHMARK(BM_EmitWithSlowDisk)->Threads(1)->Threads(4)->UseRealTime();

void BM_EmitWithFullQueue(benchmark::State& state) {
    if (state.thread_index() == 0) {
        SlowDiskLine::sink = std::make_unique<QueuedLineSink>(&slow_disk_write, /*capacity=*/16);
        corvane::log::install(SlowDiskLine::sink.get());
        for (int i = 0; i < 64; ++i) emit_typical_event();  // fill it
    }
    for (auto _ : state) emit_typical_event();
    if (state.thread_index() == 0) {
        corvane::log::install(nullptr);
        SlowDiskLine::sink.reset();
    }
}
BENCHMARK(BM_EmitWithFullQueue)->Threads(1)->Threads(4)->UseRealTime();

// The same events written by the caller itself: every event waits for the disk.
void BM_SynchronousWriteReference(benchmark::State& state) {
    for (auto _ : state) {
        const std::string line = "2025-01-31T09:15:02.123456Z  INFO upload_http_response status=201\n";
        slow_disk_write(line);
    }
}
BENCHMARK(BM_SynchronousWriteReference)->Threads(1)->UseRealTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
