#include "transfer_rate.h"

#include <array>
#include <algorithm>
#include <cmath>

#include <fmt/core.h>

namespace corvane::cli {
namespace {

using std::chrono::milliseconds;

// One quick or slow file must not swing the speed: it is the bytes of the
// last seconds over their time.
constexpr milliseconds kWindow{10000};
constexpr milliseconds kMinSpan{1000};
// Nothing moving this long (a wait between attempts, a stalled line): no
// speed rather than one slowly running down.
constexpr milliseconds kStill{3000};
constexpr milliseconds kSteady{5000};
constexpr milliseconds kSampleGap{100};

constexpr const char* kSeparator = " \u00b7 ";

}  // namespace

void TransferRate::record(std::uint64_t moved, Clock::time_point at) {
    if (!samples_.empty() && moved > samples_.back().moved) {
        if (!first_move_) first_move_ = at;
        last_move_ = at;
    }
    if (samples_.size() >= 2 && at - samples_[samples_.size() - 2].at < kSampleGap) {
        samples_.back() = {at, moved};
    } else {
        samples_.push_back({at, moved});
    }
    prune(at);
}

void TransferRate::prune(Clock::time_point at) {
    // The newest sample at or before the window's start stays as its baseline.
    while (samples_.size() >= 2 && samples_[1].at <= at - kWindow) samples_.pop_front();
}

std::optional<double> TransferRate::bytes_per_second(Clock::time_point at) {
    if (!last_move_ || at - *last_move_ >= kStill) return std::nullopt;
    prune(at);
    const Sample& base = samples_.front();
    const auto span = std::chrono::duration<double>(at - base.at);
    if (span < kMinSpan) return std::nullopt;
    const std::uint64_t moved = samples_.back().moved - base.moved;
    if (moved == 0) return std::nullopt;
    return static_cast<double>(moved) / span.count();
}

bool TransferRate::is_steady(Clock::time_point at) const { return first_move_ && at - *first_move_ >= kSteady; }

std::string byte_text(std::uint64_t bytes) {
    if (bytes < 1000) return fmt::format("{} B", bytes);
    static constexpr std::array<const char*, 4> kUnits{"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    // Rounded to one place, 999.96 KB must read "1.0 MB", not "1000.0 KB".
    while (value >= 999.95 && unit + 1 < kUnits.size()) {
        value /= 1000;
        ++unit;
    }
    return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

std::optional<std::string> time_left_text(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    const auto round_to = [](double value, long long step) {
        return std::max(step, static_cast<long long>(std::floor(value / static_cast<double>(step) + 0.5)) * step);
    };
    if (seconds < 57.5) return fmt::format("about {} s left", round_to(seconds, 5));
    const double minutes = seconds / 60;
    if (minutes < 9.5) return fmt::format("about {} min left", round_to(minutes, 1));
    if (minutes < 90) return fmt::format("about {} min left", round_to(minutes, 5));
    return fmt::format("about {} h left", static_cast<long long>(std::floor(minutes / 60 + 0.5)));
}

std::string speed_and_time_left(std::optional<double> bytes_per_second, bool steady,
                                std::optional<std::uint64_t> remaining_bytes) {
    if (!bytes_per_second || *bytes_per_second <= 0) return "";
    std::string text =
        kSeparator + byte_text(static_cast<std::uint64_t>(std::llround(*bytes_per_second))) + "/s";
    if (!steady || !remaining_bytes || *remaining_bytes == 0) return text;
    if (auto left = time_left_text(static_cast<double>(*remaining_bytes) / *bytes_per_second)) {
        text += kSeparator + *left;
    }
    return text;
}

}  // namespace corvane::cli
