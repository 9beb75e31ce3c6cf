#pragma once

#include <string>

#include "app/app_context.h"

namespace corvane::commands {

// The page's batch has ended, and `message` says how ("12 files uploaded to
// Research", "10 uploaded, 2 failed"). The user hears of it through a desktop
// notification when the window is hidden or minimised, or has been behind
// others for a while; not at all while they are with it. A notification that
// cannot be shown is only logged: the page's own summary stays.
Result<void> notify_batch_finished(AppContext& context, std::string message);

}  // namespace corvane::commands
