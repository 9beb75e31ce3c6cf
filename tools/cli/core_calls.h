#pragma once

#include <cstdint>
#include <string_view>

#include "commands/dispatcher.h"
#include "errors/app_error.h"
#include "mailbox.h"

namespace corvane::cli {

// The core's commands as the command line calls them: through the same
// dispatcher the page and the headless front end use, always from the main
// thread.
class CoreCalls {
public:
    CoreCalls(Dispatcher& dispatcher, Mailbox& mailbox) : dispatcher_(dispatcher), mailbox_(mailbox) {}

    // Waits for the answer; events that come meanwhile stay in the mailbox.
    Result<Json> call(std::string_view name, Json args = Json::object());
    // The answer comes to the mailbox as a CallEnded with the ticket returned.
    std::uint64_t start(std::string_view name, Json args);

    Mailbox& mailbox() { return mailbox_; }

private:
    Dispatcher& dispatcher_;
    Mailbox& mailbox_;
    std::uint64_t tickets_ = 0;
};

// A reply as a result; the dispatcher's own rejection (a call this program
// got wrong) becomes an Internal error.
Result<Json> result_of(Reply reply);

}  // namespace corvane::cli
