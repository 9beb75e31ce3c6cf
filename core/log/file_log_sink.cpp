#include "log/file_log_sink.h"

namespace corvane::log {

QueuedLineSink::QueuedLineSink(Writer writer, std::size_t capacity)
    : writer_(std::move(writer)), capacity_(capacity), writer_thread_([this] { write_loop(); }) {}

QueuedLineSink::~QueuedLineSink() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_one();
    writer_thread_.join();
}

void QueuedLineSink::submit(std::string line) {
    bool starts_a_batch = false;
    {
        std::lock_guard lock(mutex_);
        if (outstanding_ >= capacity_) {
            ++dropped_;
            return;
        }
        starts_a_batch = queue_.empty();
        queue_.push_back(std::move(line));
        ++outstanding_;
    }
    // Lines after the first of a batch join it without waking the writer.
    if (starts_a_batch) work_ready_.notify_one();
}

void QueuedLineSink::flush() {
    std::unique_lock lock(mutex_);
    ++flushes_waiting_;
    work_ready_.notify_one();
    drained_.wait(lock, [this] { return outstanding_ == 0; });
    --flushes_waiting_;
}

std::size_t QueuedLineSink::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void QueuedLineSink::write_loop() {
    std::deque<std::string> batch;
    std::string bytes;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and everything is written
            // Lines come in bursts (an upload logs five within a millisecond):
            // waiting a moment for the rest costs one wake-up per burst
            // instead of one per line.
            work_ready_.wait_for(lock, kGatherTime, [this] { return stopping_ || flushes_waiting_ > 0; });
            batch.swap(queue_);
        }
        // One write per batch keeps the file append cheap and whole lines together.
        bytes.clear();
        for (const std::string& line : batch) bytes += line;
        writer_(bytes);
        {
            std::lock_guard lock(mutex_);
            outstanding_ -= batch.size();
        }
        drained_.notify_all();
        batch.clear();
    }
}

}  // namespace corvane::log
