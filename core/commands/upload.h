#pragma once

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "models/upload.h"
#include "state/call_order.h"

namespace corvane::commands {

// Paths come as the page sent them; one that no file can have fails the call.
Result<std::vector<std::string>> expand_upload_paths(AppContext& context, std::vector<std::string> paths);

// Waits between attempts on timers, so it runs as a coroutine. `order` is
// where the page's call stands among its calls, for cancel_upload to compare.
// Every file that ends goes into the account's record (see upload_history).
// With `skip_already_sent`, content the account sent into the graph before
// is not sent again: the earlier upload's result comes back with its
// `already_in` set.
// With `graph_id`, the file goes into that graph of the account's, whatever
// graph is active or kept for it: a front end that queues files binds each
// to the graph chosen when it took the file. An id the account does not list
// fails with Graph "The selected graph no longer exists." and sends nothing.
asio::awaitable<Result<UploadResult>> upload_file(AppContext& context, CallOrder order, std::string file_path,
                                                  bool window_visible,
                                                  std::optional<bool> skip_already_sent = std::nullopt,
                                                  std::optional<std::string> graph_id = std::nullopt);

}  // namespace corvane::commands
