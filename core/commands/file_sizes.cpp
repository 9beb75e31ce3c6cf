/*
 * Looks up each path on disk and adds one element for it, null when the lookup fails, so sizes
 * match their paths by position.
 */
#include "commands/file_sizes.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "files/local_path.h"

namespace corvane::commands {
namespace {

std::optional<std::uint64_t> regular_file_size(std::string text) {
    const auto path = LocalPath::from_outside(std::move(text));
    if (!path) return std::nullopt;
    struct stat info {};
    if (::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

Result<Json> file_sizes(AppContext&, std::vector<std::string> paths) {
    Json sizes = Json::array();
    for (std::string& path : paths) {
        const auto size = regular_file_size(std::move(path));
        // Tests whether a size is present, not its value: an empty file gives 0, not null.
        sizes.push_back(size ? Json(*size) : Json(nullptr));
    }
    return sizes;
}

}  // namespace corvane::commands
