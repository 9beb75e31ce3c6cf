#include <cstddef>
#include <span>

#include "commands/pending_uploads.h"
#include "commands/upload.h"
#include "files/folder_walk.h"
#include "files/local_path.h"
#include "log/log.h"
#include "services/file_validation.h"
#include "state/unpacked_origins.h"
#include "zip/zip_extractor.h"

namespace corvane::commands {
namespace {

// The page's note beside the status line; the expansion's answer stays the
// list of paths.
constexpr std::string_view kLeftOutEvent = "unsupported-files-left-out";

// What the batch's folders held that the user can do something about, by
// reason. "count" is their sum, as a page that knows no reasons reads it.
struct LeftOut {
    std::size_t unsupported = 0;
    std::size_t unreadable_names = 0;
    std::size_t unreadable_folders = 0;

    void add(const FolderFiles& folder) {
        unsupported += folder.unsupported;
        unreadable_names += folder.unreadable_names;
        unreadable_folders += folder.unreadable_folders;
    }
    std::size_t total() const { return unsupported + unreadable_names + unreadable_folders; }
    Json to_json() const {
        return Json{{"count", total()},
                    {"unsupported", unsupported},
                    {"unreadableNames", unreadable_names},
                    {"unreadableFolders", unreadable_folders}};
    }
};

Result<void> append_expanded(SharedState& state, std::vector<std::string>& expanded, const LocalPath& path) {
    if (!upload_service::is_zip_path(path.text())) {
        expanded.push_back(path.text());
        return {};
    }
    auto unpacked = zip::extract_zip(path);
    if (!unpacked) return std::unexpected(unpacked.error());
    remember_unpacked_origins(state, path.text(), *unpacked);
    expanded.insert(expanded.end(), std::make_move_iterator(unpacked->begin()),
                    std::make_move_iterator(unpacked->end()));
    return {};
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

Result<std::vector<std::string>> expand_upload_paths(AppContext& context, std::vector<std::string> texts) {
    const Result<std::vector<LocalPath>> paths = local_paths(std::move(texts));
    if (!paths) return std::unexpected(paths.error());
    std::vector<std::string> expanded;
    LeftOut left_out;
    for (const LocalPath& path : *paths) {
        const std::size_t first_of_path = expanded.size();
        if (!is_folder(path)) {
            if (auto appended = append_expanded(context.state, expanded, path); !appended) return std::unexpected(appended.error());
        } else {
            auto folder = walk_folder(path, upload_service::is_taken_from_folder);
            if (!folder) return std::unexpected(folder.error());
            left_out.add(*folder);
            for (std::string& file : folder->paths) {
                // A name read from a folder is never empty and holds no NUL, so
                // the check only keeps every path on the one road to the disk.
                auto file_path = LocalPath::from_outside(std::move(file));
                if (!file_path) return std::unexpected(file_path.error());
                if (auto appended = append_expanded(context.state, expanded, *file_path); !appended) return std::unexpected(appended.error());
            }
        }
        keep_graph_for_contents(context.state, path.text(), std::span(expanded).subspan(first_of_path));
    }
    // The note is a courtesy: a page that cannot hear it still gets its files.
    if (left_out.total() > 0) (void)context.app.emit(kLeftOutEvent, left_out.to_json());
    log::info("upload_paths_expanded", {{"count", expanded.size()}});
    return expanded;
}

}  // namespace corvane::commands
