/*
 * Keeps the record of finished uploads as one JSON object per line, appended to and now and then
 * rewritten shorter. Lookups go through one process-wide parsed copy, which is read again when the
 * file's stamp has changed. The functions that touch the file hold that copy's mutex from start to
 * end, so an append, the stamp it leaves and a rewrite that follows cannot interleave with a
 * lookup or a removal on another thread. Writing goes through to_json plus the account; reading
 * goes back through entry_from_line.
 */
#include "state/upload_history_store.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <sstream>

#include "errors/conversions.h"
#include "files/kept_file.h"
#include "log/log.h"

namespace corvane {
namespace {

constexpr std::string_view outcome_name(UploadOutcome outcome) {
    switch (outcome) {
    case UploadOutcome::Uploaded: return "uploaded";
    case UploadOutcome::Failed: return "failed";
    case UploadOutcome::Cancelled: return "cancelled";
    case UploadOutcome::Skipped: return "skipped";
    }
    // Reached only by a value outside the enumerators.
    return "failed";
}

// Compares against outcome_name, so the names written and the names read cannot drift apart. A new
// outcome must join this list as well, or its lines are skipped on reading.
std::optional<UploadOutcome> outcome_named(std::string_view name) {
    for (const UploadOutcome outcome :
         {UploadOutcome::Uploaded, UploadOutcome::Failed, UploadOutcome::Cancelled, UploadOutcome::Skipped}) {
        if (outcome_name(outcome) == name) return outcome;
    }
    return std::nullopt;
}

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// A missing key, a null and a value that is not text all give nothing, so the nulls that to_json
// writes for absent fields read back as absent.
std::optional<std::string> text_at(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The conversion runs the to_json for entries, which leaves the account out. The line needs it,
// because one file holds the entries of all accounts and the lookups filter by it.
Json line_json(const UploadRecordEntry& entry) {
    Json json(entry);
    json["account"] = entry.account;
    return json;
}

// A line another version wrote, or one cut short, is skipped rather than
// failing the whole record.
std::optional<UploadRecordEntry> entry_from_line(std::string_view line) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // either.
    const Json json = Json::parse(line, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    UploadRecordEntry entry;
    auto id = text_at(json, "id"), at = text_at(json, "at"), account = text_at(json, "account"),
         name = text_at(json, "name"), path = text_at(json, "path"), graph_id = text_at(json, "graphId"),
         graph_name = text_at(json, "graphName"), outcome = text_at(json, "outcome");
    if (!id || !at || !account || !name || !path || !graph_id || !graph_name || !outcome) return std::nullopt;
    const std::optional<UploadOutcome> known_outcome = outcome_named(*outcome);
    if (!known_outcome) return std::nullopt;
    entry.id = *std::move(id);
    entry.at = *std::move(at);
    entry.account = *std::move(account);
    entry.name = *std::move(name);
    entry.path = *std::move(path);
    entry.graph_id = *std::move(graph_id);
    entry.graph_name = *std::move(graph_name);
    entry.outcome = *known_outcome;
    // The archive's path and the entry's name count only as a pair, and so do the hash and size
    // below. Half a pair leaves that field empty but keeps the line.
    auto archive = text_at(json, "archivePath"), entry_name = text_at(json, "entryName");
    if (archive && entry_name) entry.from_archive = ArchiveEntry{*std::move(archive), *std::move(entry_name)};
    const auto size = json.find("size");
    auto sha256 = text_at(json, "sha256");
    if (sha256 && size != json.end() && size->is_number_unsigned()) {
        entry.content = ContentDigest{*std::move(sha256), size->get<std::uint64_t>()};
    }
    entry.file_id = text_at(json, "fileId");
    entry.node_key = text_at(json, "nodeKey");
    entry.message = text_at(json, "message");
    return entry;
}

std::vector<UploadRecordEntry> entries_from_text(std::string_view text) {
    std::vector<UploadRecordEntry> entries;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        if (auto entry = entry_from_line(line)) entries.push_back(*std::move(entry));
    }
    return entries;
}

// The newest `keep` readable lines of `text`, in their order.
std::string newest_lines(std::string_view text, std::size_t keep) {
    std::vector<UploadRecordEntry> entries = entries_from_text(text);
    // The comparison keeps the unsigned subtraction from wrapping: 5 entries with a keep of 3 drop
    // 2, and 2 entries drop none.
    const std::size_t dropped = entries.size() > keep ? entries.size() - keep : 0;
    std::string kept;
    for (auto entry = entries.begin() + static_cast<std::ptrdiff_t>(dropped); entry != entries.end(); ++entry) {
        // Written anew from the parsed entry, so unreadable lines and unknown keys do not survive
        // a rewrite.
        kept += dump_json(line_json(*entry));
        kept += '\n';
    }
    return kept;
}

// The record as last read or written, so that an upload's check for content
// already sent does not parse thousands of lines each time.
class RecordCache {
public:
    // Taken by the callers rather than by the methods, because entries_of returns a reference into
    // the cache that must stay unchanged while it is used.
    std::mutex lock;

    const std::vector<UploadRecordEntry>& entries_of(const std::filesystem::path& directory) {
        const std::filesystem::path file = directory / kUploadRecordFileName;
        // Taken before the read: if another process writes between the two, the older stamp stays
        // behind and the next call reads the file again.
        const std::optional<KeptFileStamp> stamp = kept_file_stamp(file);
        if (directory != directory_ || stamp != stamp_) {
            directory_ = directory;
            stamp_ = stamp;
            entries_.clear();
            if (stamp) entries_ = entries_from_text(read_kept_file(directory, kUploadRecordFileName).value_or(std::string()));
        }
        return entries_;
    }

    // After our own append: the cache stays whole only when nobody else
    // wrote since it was read (another process, the command line beside
    // the window), and is read again otherwise.
    void appended(const std::filesystem::path& directory, UploadRecordEntry entry, const KeptAppend& append) {
        // With no stamp, the folder had no file when last looked at, so our append must have
        // started from size 0. After forget() the remembered folder is empty and does not match,
        // which leaves the reading to entries_of.
        const bool only_ours = directory == directory_ && (stamp_ ? *stamp_ == append.before : append.before.size == 0);
        if (!only_ours) {
            forget();
            return;
        }
        stamp_ = append.after;
        entries_.push_back(std::move(entry));
    }

    // How many entries of any account the file holds: what the cache has
    // while it follows the file, without asking the disk again.
    std::size_t size_of(const std::filesystem::path& directory) {
        if (directory == directory_ && stamp_) return entries_.size();
        return entries_of(directory).size();
    }

    void forget() {
        directory_.clear();
        stamp_.reset();
        entries_.clear();
    }

private:
    std::filesystem::path directory_;
    std::optional<KeptFileStamp> stamp_;
    std::vector<UploadRecordEntry> entries_;
};

RecordCache& record_cache() {
    static RecordCache cache;
    return cache;
}

}  // namespace

void to_json(Json& json, const UploadRecordEntry& entry) {
    json = Json{{"id", entry.id},
                {"at", entry.at},
                {"name", entry.name},
                {"path", entry.path}};
    if (entry.from_archive) {
        json["archivePath"] = entry.from_archive->archive_path;
        json["entryName"] = entry.from_archive->entry_name;
    }
    json["graphId"] = entry.graph_id;
    json["graphName"] = entry.graph_name;
    // Absent content is written as nulls, whereas the archive keys above are left out altogether;
    // entry_from_line takes both forms as absent.
    json["size"] = entry.content ? Json(entry.content->size) : Json(nullptr);
    json["sha256"] = entry.content ? Json(entry.content->sha256) : Json(nullptr);
    json["fileId"] = optional_text(entry.file_id);
    json["nodeKey"] = optional_text(entry.node_key);
    json["outcome"] = outcome_name(entry.outcome);
    json["message"] = optional_text(entry.message);
}

Result<void> append_upload_record(const std::filesystem::path& directory, const UploadRecordEntry& entry,
                                  const WriteStillWanted& still_wanted, UploadRecordBound bound) {
    RecordCache& cache = record_cache();
    const std::lock_guard locked(cache.lock);
    // Asked with the lock held that forget_upload_record also takes, so no other thread can remove
    // the record between the answer and the append.
    if (still_wanted && !still_wanted()) return {};
    const std::string line = dump_json(line_json(entry)) + '\n';
    const auto appended = append_kept_line(directory, kUploadRecordFileName, line);
    if (!appended) {
        // Part of the line may have reached the file, so the copy no longer vouches for its
        // contents.
        cache.forget();
        log::warn("upload_record_not_saved", {{"message", appended.error().message()}});
        return std::unexpected(from_io_error(appended.error()));
    }
    cache.appended(directory, entry, *appended);
    // With the default bound, the entry that makes 11,001 triggers a rewrite down to 10,000, and
    // the next 1,000 appends go without one.
    if (cache.size_of(directory) <= bound.rewrite_above) return {};
    // Dropped before the rewrite, so that whether it succeeds or fails the next lookup starts from
    // the file.
    cache.forget();
    const auto rewritten = rewrite_kept_file(directory, kUploadRecordFileName,
                                             [keep = bound.keep](std::string_view text) { return newest_lines(text, keep); });
    if (!rewritten) {
        log::warn("upload_record_not_bounded", {{"message", rewritten.error().message()}});
        // The entry itself was already appended; this error is about shortening the record.
        return std::unexpected(from_io_error(rewritten.error()));
    }
    return {};
}

std::vector<UploadRecordEntry> read_upload_record(const std::filesystem::path& directory, std::string_view account,
                                                  std::size_t limit) {
    RecordCache& cache = record_cache();
    const std::lock_guard locked(cache.lock);
    std::vector<UploadRecordEntry> newest_first;
    // The views point into the cached entries, which stay put while the lock is held.
    std::set<std::pair<std::string_view, std::string_view>> seen;  // path and graph
    const std::vector<UploadRecordEntry>& entries = cache.entries_of(directory);
    for (auto entry = entries.rbegin(); entry != entries.rend() && newest_first.size() < limit; ++entry) {
        if (entry->account != account) continue;
        // Going backwards, the first entry seen for a path and graph is its latest. Of Failed,
        // Failed, Uploaded in file order only the upload is listed; of Uploaded, Failed both are,
        // since only an overtaken failure is left out. Skipped entries do not count towards the
        // limit.
        const bool tried_again = !seen.emplace(entry->path, entry->graph_id).second;
        if (tried_again && entry->outcome == UploadOutcome::Failed) continue;
        newest_first.push_back(*entry);
    }
    return newest_first;
}

std::optional<UploadRecordEntry> find_uploaded_content(const std::filesystem::path& directory,
                                                       std::string_view account, std::string_view graph_id,
                                                       const ContentDigest& content) {
    RecordCache& cache = record_cache();
    const std::lock_guard locked(cache.lock);
    const std::vector<UploadRecordEntry>& entries = cache.entries_of(directory);
    // Searched from the end, so the latest match wins. An entry without content never matches,
    // because an empty optional is unequal to any digest.
    const auto found = std::find_if(entries.rbegin(), entries.rend(), [&](const UploadRecordEntry& entry) {
        return entry.outcome == UploadOutcome::Uploaded && entry.account == account && entry.graph_id == graph_id &&
               entry.content == content;
    });
    if (found == entries.rend()) return std::nullopt;
    return *found;
}

Result<void> forget_upload_record(const std::filesystem::path& directory) {
    RecordCache& cache = record_cache();
    const std::lock_guard locked(cache.lock);
    // Cleared even if the removal then fails; the next lookup reads whatever is on disk.
    cache.forget();
    std::error_code error;
    std::filesystem::remove(directory / kUploadRecordFileName, error);
    if (error) return std::unexpected(from_io_error(error));
    return {};
}

}  // namespace corvane
