#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "log/log.h"

namespace corvane::testing {

// Collects every log line emitted while it is alive; the previous sink comes
// back when it goes.
class LogCapture final : public log::LineSink {
public:
    LogCapture();
    ~LogCapture() override;

    void submit(std::string line) override;

    std::vector<std::string> lines() const;
    // The lines whose event name is `message`, without their time stamp and level.
    std::vector<std::string> events_named(std::string_view message) const;
    bool contains(std::string_view text) const;

private:
    log::LineSink* previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace corvane::testing
