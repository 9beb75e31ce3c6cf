/*
 * Passes messages between threads through a queue under one mutex. The predicate in take absorbs
 * spurious wake-ups and still yields a waiting message when the deadline has passed.
 */
#include "mailbox.h"

namespace corvane::cli {

void Mailbox::post(Message message) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    arrived_.notify_one();
}

std::optional<Message> Mailbox::take(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_until(lock, deadline, [this] { return !messages_.empty(); })) return std::nullopt;
    Message message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

}  // namespace corvane::cli
