/*
 * Turns the course of one upload into a history entry, and reads, filters or clears that history.
 * A target taken from the app state fixes the account, folder and graph. The recording built on it
 * takes the content digest first, which may be answered with an earlier upload, and then one of
 * sent, cancelled or failed. Those three write through finish, which appends an entry at every
 * call, so an upload should end in just one of them.
 */
#include "commands/upload_history.h"

#include <random>

#include "commands/signed_in_account.h"
#include "files/path_name.h"
#include "text/lower_case.h"
#include "text/utf8.h"
#include "time/unix_time.h"

namespace corvane::commands {
namespace {

// Each thread seeds its own generator, so no lock is needed. The number is padded with zeros to 16
// hex digits, so 255 becomes 00000000000000ff; nothing here checks an id against those already
// kept.
std::string new_entry_id() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    return fmt::format("{:016x}", random());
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

UploadRecording::UploadRecording(SharedState& state, std::optional<UploadRecordTarget> target,
                                 bool skip_already_sent)
    : state_(state), target_(std::move(target)), skip_already_sent_(skip_already_sent) {}

std::optional<UploadResult> UploadRecording::content_read(const ContentDigest& content) {
    // Kept before the early returns, so that the entry written at the end carries the digest even
    // when no skip was asked for. An upload that ends before its bytes are read has none.
    content_ = content;
    if (!skip_already_sent_ || !target_) return std::nullopt;
    const std::optional<UploadRecordEntry> earlier =
        find_uploaded_content(target_->directory, target_->account, target_->graph_id, content);
    if (!earlier) return std::nullopt;
    // Makes a later sent() record Skipped rather than Uploaded, since the caller reports both
    // through that one call.
    skipped_ = true;
    return UploadResult{.file_id = earlier->file_id.value_or(""),
                        .filename = earlier->name,
                        .size_bytes = content.size,
                        .graph_id = earlier->graph_id,
                        .node_key = earlier->node_key,
                        .already_in = AlreadySent{earlier->graph_id, target_->graph_name, earlier->at}};
}

void UploadRecording::sent(const UploadResult& result) {
    finish(skipped_ ? UploadOutcome::Skipped : UploadOutcome::Uploaded, &result, std::nullopt);
}

void UploadRecording::cancelled() { finish(UploadOutcome::Cancelled, nullptr, std::nullopt); }

void UploadRecording::failed(const AppError& error) { finish(UploadOutcome::Failed, nullptr, error.user_message()); }

void UploadRecording::finish(UploadOutcome outcome, const UploadResult* result, std::optional<std::string> message) {
    if (!target_) return;
    const std::optional<std::string_view> name = last_path_component(target_->path);
    // Account and graph come from the target, not from the state as it is now, so the entry stays
    // with the upload it describes. Only sent() passes a result, so cancelled and failed entries
    // have no file id or node key.
    const UploadRecordEntry entry{.id = new_entry_id(),
                                  .at = utc_time_now(),
                                  .account = target_->account,
                                  .name = name ? to_valid_utf8(*name) : "file",
                                  .path = to_valid_utf8(target_->path),
                                  .from_archive = target_->from_archive,
                                  .graph_id = target_->graph_id,
                                  .graph_name = target_->graph_name,
                                  .content = content_,
                                  .file_id = result ? std::optional(result->file_id) : std::nullopt,
                                  .node_key = result ? result->node_key : std::nullopt,
                                  .outcome = outcome,
                                  .message = std::move(message)};
    (void)append_upload_record(target_->directory, entry, while_signed_in_as(state_, target_->account));
}

Result<std::vector<UploadRecordEntry>> upload_history(AppContext& context, std::optional<std::uint64_t> limit,
                                                      std::optional<bool> only_failed,
                                                      std::optional<std::string> search) {
    const Result<SignedInFolder> folder = signed_in_folder(context.state, &AppState::state_directory);
    if (!folder) return std::unexpected(folder.error());
    if (folder->directory.empty()) return std::vector<UploadRecordEntry>{};
    std::vector<UploadRecordEntry> entries = read_upload_record(folder->directory, folder->account);
    const std::string wanted = search ? to_lower_unicode(*search) : std::string();
    // The filters run before the limit: with 10 entries, 3 of them failed, only_failed and a limit
    // of 2 give two failures, not the failures among the first two entries.
    std::erase_if(entries, [&](const UploadRecordEntry& entry) {
        if (only_failed.value_or(false) && entry.outcome != UploadOutcome::Failed) return true;
        return !wanted.empty() && to_lower_unicode(entry.name).find(wanted) == std::string::npos;
    });
    // The comparison comes first, so the limit is below the size when it is cast and loses
    // nothing. Resizing drops entries from the end; a limit of 0 leaves none.
    if (limit && entries.size() > *limit) entries.resize(static_cast<std::size_t>(*limit));
    return entries;
}

Result<void> clear_upload_history(AppContext& context) {
    const Result<SignedInFolder> folder = signed_in_folder(context.state, &AppState::state_directory);
    if (!folder) return std::unexpected(folder.error());
    if (folder->directory.empty()) return {};
    return forget_upload_record(folder->directory);
}

}  // namespace corvane::commands
