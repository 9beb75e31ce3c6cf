#include "zip/stale_output_folders.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "files/directory.h"
#include "files/temporary_directory.h"
#include "log/log.h"
#include "zip/output_folder.h"

namespace corvane::zip {
namespace {

std::size_t remove_stale_folders_in(const Directory& uploads, std::chrono::system_clock::time_point now) {
    const auto entries = uploads.entries();
    if (!entries) return 0;
    std::size_t removed = 0;
    for (const auto& [name, kind] : *entries) {
        if (kind != EntryKind::Folder) continue;
        const auto started = output_folder_time(name);
        if (!started || now - *started <= kUnpackedFolderLifetime) continue;
        const auto folder = uploads.open_folder(name);
        if (!folder || !folder->check_owned_by_current_user()) continue;
        if (uploads.remove_folder_tree(name)) ++removed;
    }
    return removed;
}

}  // namespace

void remove_stale_output_folders(std::chrono::system_clock::time_point now) {
    const auto root = Directory::open(temporary_directory().string());
    if (!root) return;
    const std::string ours = uploads_folder_name();
    std::size_t removed = 0;
    for (const std::string_view name : {std::string_view(ours), kSharedUploadsFolderName}) {
        const auto uploads = root->open_folder(name);
        // A folder that is not ours is left as it is, and so is all in it;
        // one of ours that an earlier version left open to others is closed.
        if (!uploads || !uploads->make_private()) continue;
        removed += remove_stale_folders_in(*uploads, now);
    }
    if (removed > 0) log::info("stale_unpacked_folders_removed", {{"count", removed}});
}

}  // namespace corvane::zip
