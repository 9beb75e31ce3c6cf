#include <cstddef>

#include "commands/upload.h"
#include "files/path_extension.h"
#include "log/log.h"
#include "state/unpacked_origins.h"
#include "zip/zip_extractor.h"

namespace corvane::commands {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_zip_path(std::string_view path) {
    const std::string extension = path_extension(path);
    constexpr std::string_view kZip = "zip";
    if (extension.size() != kZip.size()) return false;
    for (std::size_t i = 0; i < kZip.size(); ++i) {
        if (ascii_lower(extension[i]) != kZip[i]) return false;
    }
    return true;
}

}  // namespace

Result<std::vector<std::string>> expand_upload_paths(AppContext& context, std::vector<std::string> paths) {
    std::vector<std::string> expanded;
    for (std::string& path : paths) {
        if (!is_zip_path(path)) {
            expanded.push_back(std::move(path));
            continue;
        }
        auto unpacked = zip::extract_zip(path);
        if (!unpacked) return std::unexpected(unpacked.error());
        remember_unpacked_origins(context.state, path, *unpacked);
        expanded.insert(expanded.end(), std::make_move_iterator(unpacked->begin()),
                        std::make_move_iterator(unpacked->end()));
    }
    log::info("upload_paths_expanded", {{"count", expanded.size()}});
    return expanded;
}

}  // namespace corvane::commands
