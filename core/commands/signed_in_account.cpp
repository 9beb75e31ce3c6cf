#include "commands/signed_in_account.h"

namespace corvane::commands {

WriteStillWanted while_signed_in_as(SharedState& state, std::string account) {
    return [&state, account = std::move(account)] {
        const auto signed_in = state.with([&account](AppState& current) {
            return current.session && current.session->user_id == account;
        });
        return signed_in && *signed_in;
    };
}

}  // namespace corvane::commands
