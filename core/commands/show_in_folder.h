#pragma once

#include <string>

#include "app/app_context.h"

namespace corvane::commands {

// Shows a file the user sent in the desktop's file manager. A file that has
// been moved or deleted since is a File error, as for an upload.
Result<void> show_in_folder(AppContext& context, std::string path);

}  // namespace corvane::commands
