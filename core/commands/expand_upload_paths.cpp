#include <cstddef>

#include "commands/upload.h"
#include "files/local_path.h"
#include "files/path_extension.h"
#include "log/log.h"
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

// Every path is checked before any archive is unpacked, so a batch holding
// one that no file can have leaves nothing behind.
Result<std::vector<LocalPath>> local_paths(std::vector<std::string> texts) {
    std::vector<LocalPath> paths;
    paths.reserve(texts.size());
    for (std::string& text : texts) {
        auto path = LocalPath::from_outside(std::move(text));
        if (!path) return std::unexpected(path.error());
        paths.push_back(*std::move(path));
    }
    return paths;
}

}  // namespace

Result<std::vector<std::string>> expand_upload_paths(AppContext&, std::vector<std::string> texts) {
    const Result<std::vector<LocalPath>> paths = local_paths(std::move(texts));
    if (!paths) return std::unexpected(paths.error());
    std::vector<std::string> expanded;
    for (const LocalPath& path : *paths) {
        if (!is_zip_path(path.text())) {
            expanded.push_back(path.text());
            continue;
        }
        auto unpacked = zip::extract_zip(path);
        if (!unpacked) return std::unexpected(unpacked.error());
        expanded.insert(expanded.end(), std::make_move_iterator(unpacked->begin()),
                        std::make_move_iterator(unpacked->end()));
    }
    log::info("upload_paths_expanded", {{"count", expanded.size()}});
    return expanded;
}

}  // namespace corvane::commands
