#pragma once

#include <cstdio>
#include <mutex>

#include "json/json.h"

namespace corvane::headless {

// Standard output shared by the reader thread and every command worker: each
// JSON object is written as one whole line.
class OutputChannel {
public:
    explicit OutputChannel(std::FILE* out) : out_(out) {}

    void write(const Json& line);

private:
    std::mutex mutex_;
    std::FILE* out_;
};

}  // namespace corvane::headless
