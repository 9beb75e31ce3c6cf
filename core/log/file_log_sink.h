#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "log/log.h"

namespace corvane::log {

// Hands lines to one writer thread through a bounded queue. A caller never
// waits for the disk: when the queue is full the new line is dropped. Lines
// are written in batches: the first of a batch waits up to kGatherTime for
// the rest, unless someone flushes.
class QueuedLineSink final : public LineSink {
public:
    using Writer = std::function<void(std::string_view bytes)>;
    static constexpr std::size_t kDefaultCapacity = 128'000;
    static constexpr std::chrono::milliseconds kGatherTime{10};

    explicit QueuedLineSink(Writer writer, std::size_t capacity = kDefaultCapacity);
    ~QueuedLineSink() override;  // writes what is queued, then stops the writer

    QueuedLineSink(const QueuedLineSink&) = delete;
    QueuedLineSink& operator=(const QueuedLineSink&) = delete;

    void submit(std::string line) override;

    // Blocks until every line queued so far has been handed to the writer.
    // For orderly exits only; emitting code never calls it.
    void flush();

    std::size_t dropped() const;

private:
    void write_loop();

    Writer writer_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable drained_;
    std::deque<std::string> queue_;
    std::size_t outstanding_ = 0;  // queued plus taken by the writer but not yet written
    std::size_t dropped_ = 0;
    std::size_t flushes_waiting_ = 0;
    bool stopping_ = false;
    std::thread writer_thread_;
};

}  // namespace corvane::log
