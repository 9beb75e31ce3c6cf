#pragma once

#include <string>

#include "state/shared_state.h"
#include "state/write_still_wanted.h"

namespace corvane::commands {

// A sign-out forgets what is kept for the account under the stores' locks; a
// write that it overtook finds the account gone there and is dropped.
WriteStillWanted while_signed_in_as(SharedState& state, std::string account);

}  // namespace corvane::commands
