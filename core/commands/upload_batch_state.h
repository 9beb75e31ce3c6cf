#pragma once

#include <string>

#include "app/app_context.h"

namespace corvane::commands {

// The page tells where its batch stands ("idle", "running" or "paused") so
// that the tray can offer to pause or resume it. Any other text is Validation
// "Unknown batch state." on "state". Needs no session: a sign-out ends the
// batch, and the tray must hear of it.
Result<void> report_batch_state(AppContext& context, std::string state);

}  // namespace corvane::commands
