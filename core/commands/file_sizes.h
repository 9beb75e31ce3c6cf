#pragma once

#include <string>
#include <vector>

#include "app/app_context.h"

namespace corvane::commands {

// The size in bytes of each path, in order, links followed; null for one that
// is not a regular file or cannot be looked at. One bad path never fails the
// call: the page asks once for a whole batch and only wants a total to show.
Result<Json> file_sizes(AppContext& context, std::vector<std::string> paths);

}  // namespace corvane::commands
