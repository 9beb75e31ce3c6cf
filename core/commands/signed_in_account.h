#pragma once

#include <filesystem>
#include <string>

#include "state/shared_state.h"
#include "state/write_still_wanted.h"

namespace corvane::commands {

// The signed-in account and one of the folders where things are kept for it,
// taken under one lock, so that they belong together.
struct SignedInFolder {
    std::string account;
    std::filesystem::path directory;  // empty: nothing kept on disk
};

// Auth "Please sign in again." when nobody is signed in.
Result<SignedInFolder> signed_in_folder(SharedState& state, std::filesystem::path AppState::*folder);

// A sign-out forgets what is kept for the account under the stores' locks; a
// write that it overtook finds the account gone there and is dropped.
WriteStillWanted while_signed_in_as(SharedState& state, std::string account);

}  // namespace corvane::commands
