#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "log/log.h"

namespace corvane::devserver {

// Log lines go to standard output at once, so a terminal or a test reading
// the pipe sees each request as it is answered.
class StdoutLogSink final : public log::LineSink {
public:
    void submit(std::string line) override;

private:
    std::mutex mutex_;
};

}  // namespace corvane::devserver
