#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace corvane::devserver {

// What a handler that holds its answer back waits on: a stopping server
// neither waits for it nor acts on a request nobody will see answered.
class StopSignal {
public:
    // Waits for `duration`; false when stop() cut the wait short or came before it.
    bool wait_for(std::chrono::milliseconds duration);
    void stop();

private:
    std::mutex mutex_;
    std::condition_variable stopped_changed_;
    bool stopped_ = false;
};

}  // namespace corvane::devserver
