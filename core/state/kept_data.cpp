/*
 * Applies each operation to the pending uploads and to the upload record alike.
 */
#include "state/kept_data.h"

#include "files/kept_file.h"
#include "state/pending_uploads_store.h"
#include "state/upload_history_store.h"

namespace corvane {

Result<void> forget_kept_data(const std::filesystem::path& directory) {
    const Result<void> pending = forget_pending_uploads(directory);
    const Result<void> record = forget_upload_record(directory);
    // With both failed, the pending list's error is returned and the record's is dropped.
    return pending ? record : pending;
}

void remove_abandoned_saves(const std::filesystem::path& directory, std::filesystem::file_time_type now) {
    remove_abandoned_replacements(directory, kPendingUploadsFileName, now);
    remove_abandoned_replacements(directory, kUploadRecordFileName, now);
}

}  // namespace corvane
