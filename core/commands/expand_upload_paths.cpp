#include <cstddef>

#include "commands/upload.h"
#include "files/folder_walk.h"
#include "files/path_extension.h"
#include "log/log.h"
#include "services/file_validation.h"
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

// The page's note beside the status line; the expansion's answer stays the
// list of paths.
constexpr std::string_view kLeftOutEvent = "unsupported-files-left-out";

// A file dropped by itself is judged by validation, which tells the user why
// it was refused; inside a folder, one refusal per stray file would bury the
// files that are sent, so those are only counted.
bool taken_from_folder(std::string_view name) {
    return is_zip_path(name) || upload_service::content_type_for(name).has_value();
}

Result<void> append_expanded(SharedState& state, std::vector<std::string>& expanded, std::string path) {
    if (!is_zip_path(path)) {
        expanded.push_back(std::move(path));
        return {};
    }
    auto unpacked = zip::extract_zip(path);
    if (!unpacked) return std::unexpected(unpacked.error());
    remember_unpacked_origins(state, path, *unpacked);
    expanded.insert(expanded.end(), std::make_move_iterator(unpacked->begin()),
                    std::make_move_iterator(unpacked->end()));
    return {};
}

}  // namespace

Result<std::vector<std::string>> expand_upload_paths(AppContext& context, std::vector<std::string> paths) {
    std::vector<std::string> expanded;
    std::size_t unsupported = 0;
    for (std::string& path : paths) {
        if (!is_folder(path)) {
            if (auto appended = append_expanded(context.state, expanded, std::move(path)); !appended) return std::unexpected(appended.error());
            continue;
        }
        auto folder = walk_folder(path, taken_from_folder);
        if (!folder) return std::unexpected(folder.error());
        unsupported += folder->unsupported;
        for (std::string& file : folder->paths) {
            if (auto appended = append_expanded(context.state, expanded, std::move(file)); !appended) return std::unexpected(appended.error());
        }
    }
    // The note is a courtesy: a page that cannot hear it still gets its files.
    if (unsupported > 0) (void)context.app.emit(kLeftOutEvent, Json{{"count", unsupported}});
    log::info("upload_paths_expanded", {{"count", expanded.size()}});
    return expanded;
}

}  // namespace corvane::commands
