#pragma once

#include <string>
#include <vector>

#include "app/app_context.h"

namespace corvane::commands {

// Takes every queued opened file, oldest first, and leaves the queue empty.
Result<std::vector<std::string>> drain_opened_files(AppContext& context);

}  // namespace corvane::commands
