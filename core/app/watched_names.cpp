/*
 * Sorts out by name which folders and files a watched tree takes in, and reduces the chosen
 * folders to distinct normal paths.
 */
#include "app/watched_names.h"

#include <filesystem>
#include <set>

#include "files/folder_walk.h"
#include "files/settling_files.h"
#include "services/file_validation.h"
#include "text/utf8.h"

namespace corvane {
namespace {

std::string normal_folder_path(const std::string& path) {
    // Normalising keeps one trailing slash: "/a/./b//" becomes "/a/b/", then "/a/b". The size
    // check preserves "/" itself.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal;
}

}  // namespace

bool descends_into_watched(std::string_view name) { return !is_left_out_name(name) && is_valid_utf8(name); }

bool is_watched_file_name(std::string_view relative) {
    while (true) {
        const std::size_t slash = relative.find('/');
        const std::string_view name = relative.substr(0, slash);
        // An empty name comes from an empty path or a leading, doubled or trailing slash. For
        // "docs/a.pdf", "docs" passes here first, then "a.pdf" also meets the file rules.
        if (name.empty() || !descends_into_watched(name)) return false;
        if (slash == std::string_view::npos) {
            return !is_temporary_name(name) && upload_service::is_taken_from_folder(name);
        }
        relative.remove_prefix(slash + 1);
    }
}

std::string_view relative_to(std::string_view path, std::string_view root) {
    // Only the length of `root` is used, so `path` must already start with it. The result views
    // into `path`.
    std::string_view below = path.substr(root.size());
    while (below.starts_with('/')) below.remove_prefix(1);
    return below;
}

std::vector<WatchedFolder> distinct_folders(const std::vector<WatchedFolder>& folders) {
    std::vector<WatchedFolder> distinct;
    std::set<std::string, std::less<>> seen;
    for (const WatchedFolder& folder : folders) {
        std::string path = normal_folder_path(folder.path);
        // The set takes its own copy, so the path can still be moved afterwards.
        if (seen.insert(path).second) distinct.push_back({std::move(path), folder.graph_id});
    }
    return distinct;
}

}  // namespace corvane
