/*
 * Works out which archive entry an unpacked file was from its path alone, and notes the pair in
 * the shared state.
 */
#include "state/unpacked_origins.h"

#include <filesystem>

#include "text/utf8.h"
#include "zip/output_folder.h"

namespace corvane {

std::optional<std::string> entry_name_of_unpacked(std::string_view unpacked_path) {
    // Spelt as extract_zip spells the folders it hands out.
    const std::string root = to_valid_utf8(zip::unpacked_files_root().string()) + "/";
    // The root ends in a slash, so a sibling folder whose name merely begins with the root's does
    // not match.
    if (!unpacked_path.starts_with(root)) return std::nullopt;
    const std::string_view below_root = unpacked_path.substr(root.size());
    const std::size_t folder_end = below_root.find('/');
    // Below the root, "x1/docs/a.txt" gives "docs/a.txt"; "x1" and "x1/" name no entry and give
    // nothing.
    if (folder_end == std::string_view::npos || folder_end + 1 == below_root.size()) return std::nullopt;
    return std::string(below_root.substr(folder_end + 1));
}

void remember_unpacked_origins(SharedState& state, std::string_view archive_path,
                               const std::vector<std::string>& unpacked_paths) {
    // Gathered before the lock is taken, which keeps the critical section down to the inserts.
    std::vector<std::pair<std::string, ArchiveEntry>> origins;
    for (const std::string& path : unpacked_paths) {
        if (auto entry = entry_name_of_unpacked(path)) {
            origins.emplace_back(path, ArchiveEntry{std::string(archive_path), *std::move(entry)});
        }
    }
    (void)state.with([&origins](AppState& current) {
        // A path noted before takes the newer archive.
        for (auto& [path, origin] : origins) current.unpacked_from.insert_or_assign(std::move(path), std::move(origin));
    });
}

}  // namespace corvane
