#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "models/upload.h"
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

// What the record learns of one upload while it runs (the content as read,
// and whether the graph had it already) and, once it ends, keeps. A record
// that cannot be written costs the history one line and the check for
// content already sent one file: the upload's outcome stands.
class UploadRecording {
public:
    // Without a target nothing is checked or kept.
    UploadRecording(SharedState& state, std::optional<UploadRecordTarget> target, bool skip_already_sent);

    // The upload's hook once its bytes are read: the earlier upload's result,
    // with `already_in` set, stands for it when a skip was asked for and the
    // account sent the same content into the same graph before.
    std::optional<UploadResult> content_read(const ContentDigest& content);

    void sent(const UploadResult& result);
    void cancelled();
    void failed(const AppError& error);

private:
    void finish(UploadOutcome outcome, const UploadResult* result, std::optional<std::string> message);

    SharedState& state_;
    std::optional<UploadRecordTarget> target_;
    bool skip_already_sent_;
    std::optional<ContentDigest> content_;
    bool skipped_ = false;
};

// The signed-in account's record, newest first: at most `limit` entries, only
// failures when `only_failed`, only names containing `search` (case aside).
Result<std::vector<UploadRecordEntry>> upload_history(AppContext& context, std::optional<std::uint64_t> limit,
                                                      std::optional<bool> only_failed,
                                                      std::optional<std::string> search);

Result<void> clear_upload_history(AppContext& context);

}  // namespace corvane::commands
