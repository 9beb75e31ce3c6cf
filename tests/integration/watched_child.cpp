#include "watched_child.h"

#include <signal.h>

namespace corvane::testing {

WatchedChild::WatchedChild(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, const std::string& error_path)
    : child_(program, arguments, environment, error_path) {
    reader_ = std::thread([this] {
        while (auto line = child_.read_line()) {
            std::lock_guard lock(mutex_);
            lines_.push_back(*std::move(line));
            changed_.notify_all();
        }
        std::lock_guard lock(mutex_);
        output_ended_ = true;
        changed_.notify_all();
    });
}

WatchedChild::~WatchedChild() { finish(Clock::now()); }

bool WatchedChild::wait_for_lines(std::size_t count, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return lines_.size() >= count || output_ended_; });
    return lines_.size() >= count;
}

std::vector<std::string> WatchedChild::lines(std::size_t first) const {
    std::lock_guard lock(mutex_);
    if (first >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.end()};
}

void WatchedChild::send_signal(int signal) const {
    if (child_.pid() > 0) ::kill(child_.pid(), signal);
}

int WatchedChild::finish(Clock::time_point deadline) {
    if (!reader_.joinable()) return child_.finish();
    child_.close_input();
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return output_ended_; })) send_signal(SIGKILL);
    }
    reader_.join();
    return child_.finish();
}

}  // namespace corvane::testing
