#include "commands/pending_uploads.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "commands/auth.h"
#include "commands/graphs.h"
#include "commands/signed_in_account.h"
#include "files/local_path.h"
#include "log/log.h"
#include "state/pending_uploads_store.h"
#include "state/unpacked_origins.h"
#include "zip/zip_extractor.h"

namespace corvane::commands {
namespace {

struct AccountFolder {
    std::optional<std::string> account;  // the signed-in user's id
    std::filesystem::path directory;
};

// Also marks the list as kept by the front end that asks.
Result<AccountFolder> account_folder(AppContext& context) {
    return context.state.with([](AppState& state) {
        state.keeps_unsent_list = true;
        return AccountFolder{state.session ? std::optional(state.session->user_id) : std::nullopt,
                             state.state_directory};
    });
}

std::optional<PendingUploadList> kept_list_of(const AccountFolder& folder) {
    if (!folder.account || folder.directory.empty()) return std::nullopt;
    std::optional<PendingUploadList> list = read_pending_uploads(folder.directory);
    if (!list || list->account != *folder.account) return std::nullopt;
    return list;
}

bool exists(const std::string& text) {
    // The list on disk is outside input like any other path.
    const Result<LocalPath> path = LocalPath::from_outside(text);
    std::error_code error;
    return path && std::filesystem::exists(path->text(), error);
}

// A later save of the same paths must still name their archives, in this run
// as in the one that unpacked them: otherwise a reboot loses the way back.
// So must it their graphs, which this run did not choose.
void remember_origins(SharedState& state, const std::vector<PendingUpload>& uploads) {
    (void)state.with([&uploads](AppState& current) {
        for (const PendingUpload& upload : uploads) {
            if (upload.from_archive) current.unpacked_from.insert_or_assign(upload.file_path, *upload.from_archive);
            if (upload.graph) current.kept_graphs.by_path.insert_or_assign(upload.file_path, *upload.graph);
        }
    });
}

// The graph the front end took the file for, by the account's name for it
// (none when the account no longer lists it: the id is kept all the same, and
// decides again once the account lists it). Else a file read back keeps its
// graph, and one dropped in this run is kept for the graph chosen now.
std::optional<KeptGraph> graph_to_keep(const AppState& state, const std::string& path,
                                       const std::optional<GraphsOfPaths>& graph_ids) {
    if (graph_ids) {
        if (const auto named = graph_ids->find(path); named != graph_ids->end()) {
            const std::optional<Graph> listed = commands::listed_graph(state, named->second);
            return KeptGraph{named->second, listed ? listed->label : std::string()};
        }
    }
    const auto kept = state.kept_graphs.by_path.find(path);
    if (kept != state.kept_graphs.by_path.end()) return kept->second;
    if (!state.active_graph) return std::nullopt;
    return KeptGraph{state.active_graph->id, state.active_graph->label};
}

// A file that left the list (sent, cancelled, discarded) leaves its graph
// too: dropped again, it goes where this run's choice says. A file the list
// never had (a copy a restore unpacked anew after the page made this list)
// keeps it.
void keep_graphs_of_listed(KeptGraphs& kept, const std::vector<PendingUpload>& uploads) {
    std::set<std::string, std::less<>> listed;
    for (const PendingUpload& upload : uploads) listed.insert(upload.file_path);
    std::erase_if(kept.by_path, [&](const auto& entry) {
        return kept.listed.contains(entry.first) && !listed.contains(entry.first) && !kept.failed.contains(entry.first);
    });
    kept.listed = std::move(listed);
}

// Entry name to fresh path, for every archive whose copies are missing.
using FreshCopies = std::map<std::string, std::map<std::string, std::string>>;

FreshCopies unpack_missing_again(AppContext& context, const std::vector<PendingUpload>& uploads) {
    FreshCopies fresh;
    for (const PendingUpload& upload : uploads) {
        if (!upload.from_archive || exists(upload.file_path)) continue;
        const std::string& archive = upload.from_archive->archive_path;
        if (fresh.contains(archive)) continue;
        auto& entries = fresh[archive];
        // The list on disk is outside input like any other path.
        const Result<LocalPath> archive_path = LocalPath::from_outside(archive);
        const auto unpacked = archive_path ? zip::extract_zip(*archive_path)
                                           : Result<std::vector<std::string>>(std::unexpected(archive_path.error()));
        if (!unpacked) {
            log::warn("pending_upload_archive_unavailable",
                      {{"archive", archive}, {"message", unpacked.error().user_message()}});
            continue;
        }
        remember_unpacked_origins(context.state, archive, *unpacked);
        for (const std::string& path : *unpacked) {
            if (auto entry = entry_name_of_unpacked(path)) entries.insert_or_assign(*std::move(entry), path);
        }
    }
    return fresh;
}

}  // namespace

Result<void> save_pending_uploads(AppContext& context, std::vector<std::string> paths,
                                  std::optional<GraphsOfPaths> graph_ids, std::optional<bool> paused) {
    const auto kept = context.state.with([&paths, &graph_ids, paused](AppState& state) -> std::optional<std::pair<AccountFolder, PendingUploadList>> {
        if (!state.session) return std::nullopt;
        PendingUploadList list{state.session->user_id, {}, paused.value_or(false)};
        for (std::string& path : paths) {
            const auto origin = state.unpacked_from.find(path);
            std::optional<KeptGraph> graph = graph_to_keep(state, path, graph_ids);
            list.uploads.push_back(PendingUpload{
                std::move(path), origin == state.unpacked_from.end() ? std::nullopt : std::optional(origin->second),
                std::move(graph)});
        }
        keep_graphs_of_listed(state.kept_graphs, list.uploads);
        state.keeps_unsent_list = true;
        return std::pair{AccountFolder{state.session->user_id, state.state_directory}, std::move(list)};
    });
    if (!kept) return std::unexpected(kept.error());
    if (!*kept) return std::unexpected(AppError::auth("Please sign in again.", true));
    const auto& [folder, list] = **kept;
    if (folder.directory.empty()) return {};
    return write_pending_uploads(folder.directory, list, while_signed_in_as(context.state, list.account));
}

void note_upload_sent(AppContext& context, std::string_view path) {
    const auto folder = context.state.with([](AppState& state) -> std::optional<AccountFolder> {
        if (!state.session || !state.keeps_unsent_list || state.state_directory.empty()) return std::nullopt;
        return AccountFolder{state.session->user_id, state.state_directory};
    });
    if (!folder || !*folder) return;
    // A note that cannot be taken costs at most one file sent twice.
    (void)corvane::note_upload_sent((*folder)->directory, path,
                                    while_signed_in_as(context.state, *(*folder)->account));
}

Result<std::vector<std::string>> load_pending_uploads(AppContext& context) {
    const auto folder = account_folder(context);
    if (!folder) return std::unexpected(folder.error());
    std::vector<std::string> paths;
    if (const auto list = kept_list_of(*folder)) {
        remember_origins(context.state, list->uploads);
        for (const PendingUpload& upload : list->uploads) paths.push_back(upload.file_path);
    }
    (void)context.state.with([&paths](AppState& state) { state.kept_graphs.listed = {paths.begin(), paths.end()}; });
    return paths;
}

Result<bool> pending_uploads_paused(AppContext& context) {
    const auto folder = account_folder(context);
    if (!folder) return std::unexpected(folder.error());
    const std::optional<PendingUploadList> list = kept_list_of(*folder);
    return list && list->paused;
}

Result<std::vector<std::string>> restore_pending_uploads(AppContext& context,
                                                         std::optional<std::vector<std::string>> only) {
    const auto folder = account_folder(context);
    if (!folder) return std::unexpected(folder.error());
    std::optional<PendingUploadList> list = kept_list_of(*folder);
    if (!list) return std::vector<std::string>{};
    if (only) {
        const std::set<std::string, std::less<>> wanted(only->begin(), only->end());
        std::erase_if(list->uploads, [&wanted](const PendingUpload& upload) { return !wanted.contains(upload.file_path); });
    }

    const FreshCopies fresh = unpack_missing_again(context, list->uploads);
    std::vector<PendingUpload> restored;
    for (const PendingUpload& upload : list->uploads) {
        PendingUpload ready = upload;
        if (upload.from_archive) {
            const auto archive = fresh.find(upload.from_archive->archive_path);
            if (archive != fresh.end()) {
                const auto copy = archive->second.find(upload.from_archive->entry_name);
                if (copy != archive->second.end()) ready.file_path = copy->second;
            }
        }
        restored.push_back(std::move(ready));
    }
    // Unpacking can take long enough for a sign-out and another sign-in: the
    // files are the account's that asked, and never go out under another's.
    if (!while_signed_in_as(context.state, list->account)()) return std::unexpected(sign_in_again());
    remember_origins(context.state, restored);
    std::vector<std::string> paths;
    for (PendingUpload& upload : restored) paths.push_back(std::move(upload.file_path));
    log::info("pending_uploads_restored", {{"count", paths.size()}});
    return paths;
}

void keep_graph_for_contents(SharedState& state, std::string_view dropped_path, std::span<const std::string> files) {
    (void)state.with([dropped_path, files](AppState& current) {
        auto& by_path = current.kept_graphs.by_path;
        const auto kept = by_path.find(dropped_path);
        if (kept == by_path.end()) return;
        const KeptGraph graph = kept->second;
        for (const std::string& file : files) by_path.insert_or_assign(file, graph);
    });
}

}  // namespace corvane::commands
