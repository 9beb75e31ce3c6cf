#include "commands/not_available.h"
#include "commands/upload.h"

namespace corvane::commands {

Result<std::vector<std::string>> expand_upload_paths(AppContext&, std::vector<std::string>) {
    return std::unexpected(not_available_yet("expand_upload_paths"));
}

}  // namespace corvane::commands
