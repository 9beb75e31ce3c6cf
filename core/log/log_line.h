#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "log/log.h"

namespace corvane::log {

// One event as one line of text, newline included:
// 2025-01-31T09:15:02.123456Z  INFO corvane_started version="1.0.0"
std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view message,
                        Fields fields);

// Quotes text so that whatever it holds, the event stays on one line.
std::string quote(std::string_view text);

}  // namespace corvane::log
