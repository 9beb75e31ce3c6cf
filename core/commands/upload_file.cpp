#include "commands/not_available.h"
#include "commands/upload.h"

namespace corvane::commands {

asio::awaitable<Result<Json>> upload_file(AppContext&, std::string, bool) {
    co_return std::unexpected(not_available_yet("upload_file"));
}

}  // namespace corvane::commands
