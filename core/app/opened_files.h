#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "files/local_path.h"

namespace corvane {

// The local path a file URL names: file scheme, no host or "localhost", the
// percent-decoded path. Anything else has no local path, nor has a URL whose
// decoded path no file can have.
std::optional<LocalPath> local_path_from_url(std::string_view url);

// Queues a file handed over from outside the window, brings the window
// forward and tells the page that files are waiting.
void handle_opened_file(AppContext& context, const LocalPath& path);

// The "opened" run event: every URL with a local path, in order.
void handle_opened_urls(AppContext& context, const std::vector<std::string>& urls);

}  // namespace corvane
