/*
 * Turns outside text into a LocalPath, or passes the refused text on to a file-not-found error.
 */
#include "files/local_path.h"

namespace corvane {

Result<LocalPath> LocalPath::from_outside(std::string text) {
    if (text.empty() || text.find('\0') != std::string::npos) {
        return std::unexpected(AppError::file_not_found(std::move(text)));
    }
    return LocalPath(std::move(text));
}

}  // namespace corvane
