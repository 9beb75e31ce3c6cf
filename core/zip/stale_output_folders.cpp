#include "zip/stale_output_folders.h"

#include <cstddef>

#include "files/directory.h"
#include "files/temporary_directory.h"
#include "log/log.h"
#include "zip/output_folder.h"

namespace corvane::zip {

void remove_stale_output_folders(std::chrono::system_clock::time_point now) {
    const auto root = Directory::open(temporary_directory().string());
    if (!root) return;
    const auto uploads = root->open_folder(kUploadsFolderName);
    if (!uploads || !uploads->check_owned_by_current_user()) return;
    const auto entries = uploads->entries();
    if (!entries) return;

    std::size_t removed = 0;
    for (const auto& [name, kind] : *entries) {
        if (kind != EntryKind::Folder) continue;
        const auto started = output_folder_time(name);
        if (!started || now - *started <= kUnpackedFolderLifetime) continue;
        const auto folder = uploads->open_folder(name);
        if (!folder || !folder->check_owned_by_current_user()) continue;
        if (uploads->remove_folder_tree(name)) ++removed;
    }
    if (removed > 0) log::info("stale_unpacked_folders_removed", {{"count", removed}});
}

}  // namespace corvane::zip
