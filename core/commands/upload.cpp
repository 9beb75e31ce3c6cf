/*
 * Both commands end with an error naming the command, and use neither the context nor their other
 * arguments.
 */
#include "commands/upload.h"

#include "commands/not_available.h"

namespace corvane::commands {

Result<std::vector<std::string>> expand_upload_paths(AppContext&, std::vector<std::string>) {
    return std::unexpected(not_available_yet("expand_upload_paths"));
}

asio::awaitable<Result<Json>> upload_file(AppContext&, std::string, bool) {
    co_return std::unexpected(not_available_yet("upload_file"));
}

}  // namespace corvane::commands
