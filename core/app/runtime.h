#pragma once

#include <asio/thread_pool.hpp>

#include <cstddef>
#include <functional>

namespace corvane {

// The worker threads that run command bodies, tray tasks and upload retries.
// Network and keychain calls block the worker that makes them, so the pool is
// larger than the machine's core count.
class Runtime {
public:
    static constexpr std::size_t kWorkerThreads = 8;

    Runtime() : pool_(kWorkerThreads) {}

    asio::thread_pool::executor_type executor() { return pool_.get_executor(); }

    void spawn(std::function<void()> task);

    // Waits until every task started so far, and every task they started, has
    // ended; the workers then stop, so nothing may be spawned afterwards.
    void finish();

private:
    asio::thread_pool pool_;
};

}  // namespace corvane
