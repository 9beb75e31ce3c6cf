#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "state/archive_entry.h"
#include "state/kept_graphs.h"
#include "state/write_still_wanted.h"

namespace corvane {

// One file the page has yet to send. A file unpacked from an archive also
// names its archive and entry, because the unpacked copy lives in the
// temporary folder and may be gone by the next start. The graph is the one
// the file was dropped for (none when no graph was chosen yet), as a later
// start chooses its own first.
struct PendingUpload {
    std::string file_path;
    std::optional<ArchiveEntry> from_archive;
    std::optional<KeptGraph> graph = std::nullopt;

    bool operator==(const PendingUpload&) const = default;
};

// The files one account left unsent. Paths and the account's id only: never
// a token, a password or an e-mail address. `paused`: the user held the batch,
// and a later start must not send it before they say so.
struct PendingUploadList {
    std::string account;
    std::vector<PendingUpload> uploads;
    bool paused = false;

    bool operator==(const PendingUploadList&) const = default;
};

inline constexpr std::string_view kPendingUploadsFileName = "pending-uploads.json";
// The files sent since the list was last written, a line each: the page
// rewrites the list only every so often, and a file sent in between must
// not be sent again after a crash.
inline constexpr std::string_view kSentUploadsFileName = "pending-uploads.sent";

// Replaces the list in `directory` as a whole (see replace_kept_file), so that
// a crash at any moment leaves the old list or the new one. An empty list
// removes the file. Files noted as sent are left out,
// since the caller may have made the list before they went, and the notes
// then start again.
Result<void> write_pending_uploads(const std::filesystem::path& directory, const PendingUploadList& list,
                                   const WriteStillWanted& still_wanted = {});

// Notes that `path` was sent. Appended without a flush: it survives the app
// being killed, and the worst a lost note costs is one file sent twice.
Result<void> note_upload_sent(const std::filesystem::path& directory, std::string_view path,
                              const WriteStillWanted& still_wanted = {});

// The list kept in `directory` without the files noted as sent; nothing when
// there is none or it cannot be read as one (a damaged list is not worth a
// failure at start-up).
std::optional<PendingUploadList> read_pending_uploads(const std::filesystem::path& directory);

// Removes the list and its notes, whoever they belonged to; no list is no
// failure.
Result<void> forget_pending_uploads(const std::filesystem::path& directory);

}  // namespace corvane
