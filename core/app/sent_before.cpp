/*
 * Decides whether a file found in a watched folder already went to its graph, going by the
 * account's upload record. An ordinary file is compared by the digest of its content, an archive
 * by its path, its entries' names and the time it last changed. A file that cannot be read or
 * judged answers false, so that in doubt it is handed over again, not lost.
 */
#include "app/sent_before.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>

#include "files/content_digest.h"
#include "files/local_path.h"
#include "files/read_whole_file.h"
#include "services/file_validation.h"
#include "state/upload_history_store.h"
#include "zip/zip_extractor.h"

namespace corvane {
namespace {

// Seconds since the epoch of a record's "2026-12-17T10:42:07Z"; nothing for
// another text.
std::optional<std::int64_t> recorded_seconds(const std::string& at) {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (std::sscanf(at.c_str(), "%d-%u-%uT%d:%d:%dZ", &year, &month, &day, &hour, &minute, &second) != 6) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    if (!date.ok()) return std::nullopt;
    const auto midnight = std::chrono::sys_days(date).time_since_epoch();
    // 1970-01-02T01:00:05Z gives 86400 + 3600 + 5 = 90005.
    return std::chrono::duration_cast<std::chrono::seconds>(midnight).count() + hour * 3600 + minute * 60 + second;
}

bool archive_sent_before(const std::filesystem::path& record_directory, std::string_view account,
                         const LocalPath& archive, const std::string& graph_id, const FileStamp& stamp) {
    const auto names = zip::unpacked_entry_names(archive);
    // An archive that cannot be read is handed over, and its upload says why.
    if (!names) return false;
    const std::int64_t changed_seconds = stamp.modified_ns / 1'000'000'000;
    std::set<std::string, std::less<>> sent;
    for (const UploadRecordEntry& entry : read_upload_record(record_directory, account)) {
        const std::optional<std::int64_t> at = recorded_seconds(entry.at);
        // Only records later than the archive's last change count. Its time is cut to whole
        // seconds and the test is strict: changed at 100.9, a record at 100 is left out, as it may
        // be older, and one at 101 counts.
        if (entry.from_archive && entry.from_archive->archive_path == archive.text() && entry.graph_id == graph_id &&
            (entry.outcome == UploadOutcome::Uploaded || entry.outcome == UploadOutcome::Skipped) && at &&
            *at > changed_seconds) {
            sent.insert(entry.from_archive->entry_name);
        }
    }
    // Entries of a type no upload accepts are ignored, so an archive holding only such entries
    // counts as sent.
    return std::ranges::all_of(*names, [&sent](const std::string& name) {
        return !upload_service::content_type_for(name) || sent.contains(name);
    });
}

}  // namespace

bool sent_before(const std::filesystem::path& record_directory, std::string_view account, const std::string& path,
                 const std::string& graph_id, const FileStamp& stamp) {
    if (record_directory.empty()) return false;
    auto local = LocalPath::from_outside(path);
    if (!local) return false;
    if (upload_service::is_zip_path(path)) return archive_sent_before(record_directory, account, *local, graph_id, stamp);
    const auto bytes = read_whole_file(*local, upload_service::kMaxUploadBytes + 1);
    if (!bytes) return false;
    const std::optional<ContentDigest> content = digest_of(bytes->view());
    // Changed while it was read: it is handed over, and the upload looks again.
    if (!content || content->size != stamp.size) return false;
    // The file's name plays no part: a renamed copy of an uploaded file counts as sent to the same
    // graph.
    return find_uploaded_content(record_directory, account, graph_id, *content).has_value();
}

}  // namespace corvane
