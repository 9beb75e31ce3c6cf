#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "commands/command_binding.h"
#include "commands/reply.h"

namespace corvane {

// The one entry point for the page's commands. Never waits: each call runs
// as its own task on the runtime, and `respond` is called from that task.
using CommandTable = std::map<std::string, binding::Command, std::less<>>;

// The commands the page may call, by their exact names.
CommandTable standard_commands();

class Dispatcher {
public:
    using Responder = std::function<void(Reply)>;

    explicit Dispatcher(AppContext& context, CommandTable commands = standard_commands());

    // False when `name` is not one of the commands; the caller then rejects
    // the call itself, with `unknown_command_rejection`. Each call is given its
    // place in the order the calls came (CallOrder), so a front end makes its
    // calls from one thread, as the page's bridge and the headless loop do.
    bool call(std::string_view name, Json args, Responder respond);

    static Rejection unknown_command_rejection(std::string_view name);

private:
    AppContext& context_;
    CommandTable commands_;
    std::uint64_t calls_made_ = 0;  // only the calling thread touches it
};

}  // namespace corvane
