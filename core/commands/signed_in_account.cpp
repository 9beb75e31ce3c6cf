/*
 * Ties kept data to the signed-in account, when a command starts and again when its write is due.
 */
#include "commands/signed_in_account.h"

#include "commands/auth.h"

namespace corvane::commands {

Result<SignedInFolder> signed_in_folder(SharedState& state, std::filesystem::path AppState::*folder) {
    const auto found = state.with([folder](AppState& current) -> std::optional<SignedInFolder> {
        if (!current.session) return std::nullopt;
        return SignedInFolder{current.session->user_id, current.*folder};
    });
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(sign_in_again());
    return **found;
}

WriteStillWanted while_signed_in_as(SharedState& state, std::string account) {
    // The predicate owns the account id but only refers to the state, which must outlive it.
    return [&state, account = std::move(account)] {
        const auto signed_in = state.with([&account](AppState& current) {
            return current.session && current.session->user_id == account;
        });
        // A state that cannot be read counts as signed out.
        return signed_in && *signed_in;
    };
}

}  // namespace corvane::commands
