/*
 * Calls commands in two ways through one dispatcher: call blocks on a future until the reply
 * callback fulfils it, while start hands back a ticket and lets the callback post the reply to the
 * mailbox. result_of folds the three kinds of reply into a value or an error.
 */
#include "core_calls.h"

#include <future>
#include <memory>

namespace corvane::cli {

Result<Json> result_of(Reply reply) {
    if (auto* answer = std::get_if<Json>(&reply)) return std::move(*answer);
    if (auto* error = std::get_if<AppError>(&reply)) return std::unexpected(std::move(*error));
    return std::unexpected(AppError::internal(std::get<Rejection>(reply).text));
}

Result<Json> CoreCalls::call(std::string_view name, Json args) {
    auto answer = std::make_shared<std::promise<Reply>>();
    std::future<Reply> future = answer->get_future();
    if (!dispatcher_.call(name, std::move(args), [answer](Reply reply) { answer->set_value(std::move(reply)); })) {
        return std::unexpected(AppError::internal(Dispatcher::unknown_command_rejection(name).text));
    }
    return result_of(future.get());
}

std::uint64_t CoreCalls::start(std::string_view name, Json args) {
    const std::uint64_t ticket = ++tickets_;
    const bool known = dispatcher_.call(name, std::move(args), [this, ticket](Reply reply) {
        mailbox_.post(CallEnded{ticket, std::move(reply)});
    });
    // Posted as an ending like any other, so whoever waits for this ticket doesn't wait forever.
    if (!known) mailbox_.post(CallEnded{ticket, Dispatcher::unknown_command_rejection(name)});
    return ticket;
}

}  // namespace corvane::cli
