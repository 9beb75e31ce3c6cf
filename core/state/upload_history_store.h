#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "files/content_digest.h"
#include "json/json.h"
#include "state/archive_entry.h"
#include "state/write_still_wanted.h"

namespace corvane {

enum class UploadOutcome { Uploaded, Failed, Cancelled, Skipped };

// One file the app finished with, as the account's record keeps it. Paths,
// names, the account's id and what the backend answered: never a token, a
// password or an e-mail address.
struct UploadRecordEntry {
    std::string id;
    std::string at;  // ISO 8601, UTC, to the second
    std::string account;
    std::string name;
    std::string path;
    std::optional<ArchiveEntry> from_archive;
    std::string graph_id;
    std::string graph_name;
    std::optional<ContentDigest> content;  // none when the file could not be read
    std::optional<std::string> file_id;
    std::optional<std::string> node_key;
    UploadOutcome outcome = UploadOutcome::Uploaded;
    std::optional<std::string> message;  // a failure's

    bool operator==(const UploadRecordEntry&) const = default;
};

// What a front end is shown of an entry: everything but the account.
void to_json(Json& json, const UploadRecordEntry& entry);

inline constexpr std::string_view kUploadRecordFileName = "upload-history.jsonl";
// The newest entries the record answers with.
inline constexpr std::size_t kUploadRecordLimit = 10'000;

// How far the record may grow: past `rewrite_above` entries it is rewritten
// with the newest `keep`. The slack between the two spares most appends a
// rewrite.
struct UploadRecordBound {
    std::size_t keep = kUploadRecordLimit;
    std::size_t rewrite_above = kUploadRecordLimit + kUploadRecordLimit / 10;
};

// Appends `entry` to the record in `directory`, rewriting it without the
// oldest entries once it has grown past its bound.
Result<void> append_upload_record(const std::filesystem::path& directory, const UploadRecordEntry& entry,
                                  const WriteStillWanted& still_wanted = {}, UploadRecordBound bound = {});

// The account's newest entries, newest first, at most `limit`. A
// failure that a later entry of the same file into the same graph follows
// was an attempt tried again (a batch's retry, Send again) and is left out:
// the record tells each attempt's last word. A line that cannot be read (a
// torn last line) is left out; no record is an empty one.
std::vector<UploadRecordEntry> read_upload_record(const std::filesystem::path& directory, std::string_view account,
                                                  std::size_t limit = kUploadRecordLimit);

// The account's latest upload of `content` into `graph_id`, if any.
std::optional<UploadRecordEntry> find_uploaded_content(const std::filesystem::path& directory,
                                                       std::string_view account, std::string_view graph_id,
                                                       const ContentDigest& content);

// Removes the record, whoever it belonged to; no record is no failure.
Result<void> forget_upload_record(const std::filesystem::path& directory);

}  // namespace corvane
