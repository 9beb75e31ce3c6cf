#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "state/upload_history_store.h"

namespace corvane::commands {

// Whose record an upload goes into, and as what: taken with the upload's
// graph, under one lock, so that a sign-out or a change of graph meanwhile
// cannot move the entry into another account or graph.
struct UploadRecordTarget {
    std::string account;
    std::filesystem::path directory;
    std::string graph_id;  // "default" for the backend's own choice
    std::string graph_name;
    std::string path;
    std::optional<ArchiveEntry> from_archive;
};

// None when nothing is kept on disk or no one is signed in.
std::optional<UploadRecordTarget> upload_record_target_in(const AppState& state, const std::string& file_path,
                                                          const Graph& graph);

// The account's earlier upload of the same content into the same graph.
std::optional<UploadRecordEntry> earlier_upload_of(const UploadRecordTarget& target, const ContentDigest& content);

// How one upload ended, for the record.
struct FinishedUpload {
    UploadOutcome outcome;
    std::optional<ContentDigest> content;
    std::optional<std::string> file_id;
    std::optional<std::string> node_key;
    std::optional<std::string> message;
};

// A record that cannot be written costs the history one line and the check
// for content already sent one file: the upload's outcome stands.
void record_finished_upload(SharedState& state, const UploadRecordTarget& target, FinishedUpload finished);

// The signed-in account's record, newest first: at most `limit` entries, only
// failures when `only_failed`, only names containing `search` (case aside).
Result<std::vector<UploadRecordEntry>> upload_history(AppContext& context, std::optional<std::uint64_t> limit,
                                                      std::optional<bool> only_failed,
                                                      std::optional<std::string> search);

Result<void> clear_upload_history(AppContext& context);

}  // namespace corvane::commands
