/*
 * Thins the byte counts of one file to a bounded rate and writes a progress payload as JSON.
 * start_sending and offer consult the same ring of report times and record a time only when they
 * return true, so a true answer uses up a slot.
 */
#include "services/upload_progress.h"

#include <algorithm>

namespace corvane {

void to_json(Json& json, const UploadProgress& progress) {
    json = Json::object();
    json["filename"] = progress.filename;
    json["filePath"] = progress.file_path;
    json["sentBytes"] = progress.sent_bytes;
    json["totalBytes"] = progress.total_bytes;
}

std::size_t ProgressThrottle::reported_within_a_second(Clock::time_point now) const {
    // Until the ring has filled once, the slots past this count hold no reports.
    const std::size_t kept = std::min(reports_, recent_.size());
    return static_cast<std::size_t>(std::count_if(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(kept),
                                                  [now](Clock::time_point at) { return now - at < std::chrono::seconds(1); }));
}

void ProgressThrottle::record(Clock::time_point now) {
    recent_[reports_ % recent_.size()] = now;
    ++reports_;
}

bool ProgressThrottle::start_sending(Clock::time_point now) {
    last_sent_ = 0;
    finished_ = false;
    if (reported_within_a_second(now) + kReservedForEnd >= kMaxPerSecond) return false;
    record(now);
    return true;
}

bool ProgressThrottle::offer(std::uint64_t sent, std::uint64_t total, Clock::time_point now) {
    if (finished_) return false;
    if (sent >= total) {
        // Always room: counts in between leave a slot free for this one.
        finished_ = true;
        last_sent_ = total;
        record(now);
        return true;
    }
    // A 0 right after start_sending is dropped here too, because that call resets last_sent_ to 0.
    if (sent == last_sent_) return false;
    const std::size_t kept = std::min(reports_, recent_.size());
    if (kept > 0 && now - recent_[(reports_ - 1) % recent_.size()] < kMinGap) return false;
    // A count in between passes with at most 7 reports in the last second, a starting 0 with at
    // most 8.
    if (reported_within_a_second(now) + kReservedForEnd + kReservedForStart >= kMaxPerSecond) return false;
    last_sent_ = sent;
    record(now);
    return true;
}

}  // namespace corvane
