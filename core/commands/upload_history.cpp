#include "commands/upload_history.h"

#include <random>

#include "commands/auth.h"
#include "commands/signed_in_account.h"
#include "files/path_name.h"
#include "text/lower_case.h"
#include "text/utf8.h"
#include "time/unix_time.h"

namespace corvane::commands {
namespace {

std::string new_entry_id() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    return fmt::format("{:016x}", random());
}

struct SignedInFolder {
    std::string account;
    std::filesystem::path directory;  // empty: nothing kept on disk
};

Result<SignedInFolder> signed_in_folder(AppContext& context) {
    const auto folder = context.state.with([](AppState& state) -> std::optional<SignedInFolder> {
        if (!state.session) return std::nullopt;
        return SignedInFolder{state.session->user_id, state.state_directory};
    });
    if (!folder) return std::unexpected(folder.error());
    if (!*folder) return std::unexpected(sign_in_again());
    return **folder;
}

}  // namespace

std::optional<UploadRecordTarget> upload_record_target_in(const AppState& state, const std::string& file_path,
                                                          const Graph& graph) {
    if (!state.session || state.state_directory.empty()) return std::nullopt;
    const auto origin = state.unpacked_from.find(file_path);
    return UploadRecordTarget{state.session->user_id,
                              state.state_directory,
                              graph.id,
                              graph.label,
                              file_path,
                              origin == state.unpacked_from.end() ? std::nullopt : std::optional(origin->second)};
}

std::optional<UploadRecordEntry> earlier_upload_of(const UploadRecordTarget& target, const ContentDigest& content) {
    return find_uploaded_content(target.directory, target.account, target.graph_id, content);
}

void record_finished_upload(SharedState& state, const UploadRecordTarget& target, FinishedUpload finished) {
    const std::optional<std::string_view> name = last_path_component(target.path);
    UploadRecordEntry entry{.id = new_entry_id(),
                            .at = utc_time_now(),
                            .account = target.account,
                            .name = name ? to_valid_utf8(*name) : "file",
                            .path = to_valid_utf8(target.path),
                            .from_archive = target.from_archive,
                            .graph_id = target.graph_id,
                            .graph_name = target.graph_name,
                            .content = std::move(finished.content),
                            .file_id = std::move(finished.file_id),
                            .node_key = std::move(finished.node_key),
                            .outcome = finished.outcome,
                            .message = std::move(finished.message)};
    (void)append_upload_record(target.directory, entry, while_signed_in_as(state, target.account));
}

Result<std::vector<UploadRecordEntry>> upload_history(AppContext& context, std::optional<std::uint64_t> limit,
                                                      std::optional<bool> only_failed,
                                                      std::optional<std::string> search) {
    const Result<SignedInFolder> folder = signed_in_folder(context);
    if (!folder) return std::unexpected(folder.error());
    if (folder->directory.empty()) return std::vector<UploadRecordEntry>{};
    std::vector<UploadRecordEntry> entries = read_upload_record(folder->directory, folder->account);
    const std::string wanted = search ? to_lower_unicode(*search) : std::string();
    std::erase_if(entries, [&](const UploadRecordEntry& entry) {
        if (only_failed.value_or(false) && entry.outcome != UploadOutcome::Failed) return true;
        return !wanted.empty() && to_lower_unicode(entry.name).find(wanted) == std::string::npos;
    });
    if (limit && entries.size() > *limit) entries.resize(static_cast<std::size_t>(*limit));
    return entries;
}

Result<void> clear_upload_history(AppContext& context) {
    const Result<SignedInFolder> folder = signed_in_folder(context);
    if (!folder) return std::unexpected(folder.error());
    if (folder->directory.empty()) return {};
    return forget_upload_record(folder->directory);
}

}  // namespace corvane::commands
