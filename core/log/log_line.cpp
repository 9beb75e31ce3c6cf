/*
 * Builds the text of a log line from an event's time, level, message and fields. format_line
 * appends the parts to one string in that order, passing text values through quote. The message
 * and the field names go in as given.
 */
#include "log/log_line.h"

#include <fmt/format.h>

#include <ctime>

namespace corvane::log {
namespace {

// Labels are padded to five characters so that the messages after them line up.
std::string_view level_label(Level level) {
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return " WARN";
    case Level::Info: return " INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    return " INFO";
}

void append_timestamp(std::string& out, std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    // Division truncates toward zero, so a time before 1970 with a fraction moves down one second
    // to keep the fraction positive: -1 microsecond gives second -1 and fraction 999999.
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000 - (micros % 1'000'000 < 0 ? 1 : 0));
    const auto fraction = micros - static_cast<long long>(seconds) * 1'000'000;
    std::tm utc{};
    // Fills the caller's struct instead of a shared static one, as several threads may log at
    // once.
    gmtime_r(&seconds, &utc);
    fmt::format_to(std::back_inserter(out), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", utc.tm_year + 1900,
                   utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
}

}  // namespace

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<unsigned char>(c));
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view message,
                        Fields fields) {
    std::string line;
    line.reserve(64 + message.size());
    append_timestamp(line, time);
    line.push_back(' ');
    line += level_label(level);
    // An event may have no message (a restore names itself in a field), and
    // the line still keeps one space between its parts.
    if (!message.empty()) {
        line.push_back(' ');
        line += message;
    }
    for (const Field& field : fields) {
        line.push_back(' ');
        line += field.name();
        line.push_back('=');
        std::visit(
            [&line](const auto& value) {
                // Decided at compile time, since std::to_string has no overload for a string_view.
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string_view>) {
                    line += quote(value);
                } else {
                    line += std::to_string(value);
                }
            },
            field.value());
    }
    line.push_back('\n');
    return line;
}

}  // namespace corvane::log
