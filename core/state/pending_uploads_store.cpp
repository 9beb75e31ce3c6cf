/*
 * Keeps an account's unsent files in two files: a JSON list that is replaced whole, and notes of
 * the paths sent since, one JSON string a line. Reading subtracts the notes from the list, so a
 * sent file drops out without the list being rewritten. Writing subtracts them too and deletes the
 * notes last, so a crash between the two steps leaves only notes of files the new list already
 * lacks. The public functions hold one lock from start to end, and the helpers that touch the disk
 * rely on it.
 */
#include "state/pending_uploads_store.h"

#include <mutex>
#include <set>
#include <sstream>

#include "errors/conversions.h"
#include "files/kept_file.h"
#include "json/json.h"
#include "log/log.h"

namespace corvane {
namespace {

Json to_json(const PendingUploadList& list) {
    Json uploads = Json::array();
    for (const PendingUpload& upload : list.uploads) {
        Json item{{"filePath", upload.file_path}};
        // Both keys of a pair are written together, since read_pair refuses an item that has only
        // one.
        if (upload.from_archive) {
            item["archivePath"] = upload.from_archive->archive_path;
            item["entryName"] = upload.from_archive->entry_name;
        }
        if (upload.graph) {
            item["graphId"] = upload.graph->id;
            item["graphName"] = upload.graph->name;
        }
        uploads.push_back(std::move(item));
    }
    Json json{{"account", list.account}, {"uploads", std::move(uploads)}};
    // Written only when set: a list that is not paused reads as it always did.
    if (list.paused) json["paused"] = true;
    return json;
}

std::optional<std::string> string_at(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Two keys that come together or not at all; false when only one is there
// or one is not text.
bool read_pair(const Json& item, const char* first_key, const char* second_key,
               std::optional<std::pair<std::string, std::string>>& out) {
    // Absence is settled first, because string_at gives the same answer for a missing key and for
    // one that is not text. An item with a graphId but no graphName gets past this line and is
    // refused below.
    if (!item.contains(first_key) && !item.contains(second_key)) return true;
    std::optional<std::string> first = string_at(item, first_key);
    std::optional<std::string> second = string_at(item, second_key);
    if (!first || !second) return false;
    out.emplace(*std::move(first), *std::move(second));
    return true;
}

std::optional<PendingUpload> upload_from(const Json& item) {
    if (!item.is_object()) return std::nullopt;
    std::optional<std::string> file_path = string_at(item, "filePath");
    if (!file_path) return std::nullopt;
    std::optional<std::pair<std::string, std::string>> archive;
    std::optional<std::pair<std::string, std::string>> graph;
    if (!read_pair(item, "archivePath", "entryName", archive) || !read_pair(item, "graphId", "graphName", graph)) {
        return std::nullopt;
    }
    PendingUpload upload{*std::move(file_path), std::nullopt};
    if (archive) upload.from_archive = ArchiveEntry{std::move(archive->first), std::move(archive->second)};
    if (graph) upload.graph = KeptGraph{std::move(graph->first), std::move(graph->second)};
    return upload;
}

std::optional<PendingUploadList> list_from(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    std::optional<std::string> account = string_at(json, "account");
    const auto uploads = json.find("uploads");
    if (!account || uploads == json.end() || !uploads->is_array()) return std::nullopt;
    // Older lists have no flag, and were never paused.
    const auto paused = json.find("paused");
    if (paused != json.end() && !paused->is_boolean()) return std::nullopt;
    // The test against end() comes first, as the iterator must not be followed when the flag is
    // missing.
    PendingUploadList list{*std::move(account), {}, paused != json.end() && paused->get<bool>()};
    for (const Json& item : *uploads) {
        std::optional<PendingUpload> upload = upload_from(item);
        // One bad item rejects the whole list instead of being skipped, so a reader never gets a
        // silently shortened list.
        if (!upload) return std::nullopt;
        list.uploads.push_back(*std::move(upload));
    }
    return list;
}

// The list and its notes change together: a note taken while a list is
// written counts against that list or the next one, and is never wiped out
// by a list made before the file was sent.
std::mutex& list_and_notes_lock() {
    // Not recursive: a function that holds it must not call another that takes it.
    static std::mutex lock;
    return lock;
}

std::set<std::string, std::less<>> read_sent(const std::filesystem::path& directory) {
    std::set<std::string, std::less<>> sent;
    // Notes that cannot be read, as when nothing was noted yet, count as empty, and the list then
    // stands unfiltered.
    std::istringstream file(read_kept_file(directory, kSentUploadsFileName).value_or(std::string()));
    std::string line;
    while (std::getline(file, line)) {
        // A line cut short by a crash mid-write reads as nothing.
        const Json path = Json::parse(line, nullptr, false);
        // With exceptions off, a failed parse gives a discarded value, which is not a string. A
        // path noted twice lands in the set once.
        if (path.is_string()) sent.insert(path.get<std::string>());
    }
    return sent;
}

PendingUploadList without_sent(PendingUploadList list, const std::set<std::string, std::less<>>& sent) {
    // Paths are compared as exact text. With a.pdf and b.pdf listed and a.pdf noted, b.pdf is
    // left.
    std::erase_if(list.uploads, [&sent](const PendingUpload& upload) { return sent.contains(upload.file_path); });
    return list;
}

Result<void> remove_file(const std::filesystem::path& file) {
    std::error_code error;
    // Removing a file that is not there sets no error, so callers need not check for it first.
    std::filesystem::remove(file, error);
    if (error) return std::unexpected(from_io_error(error));
    return {};
}

}  // namespace

Result<void> write_pending_uploads(const std::filesystem::path& directory, const PendingUploadList& list,
                                   const WriteStillWanted& still_wanted) {
    const std::lock_guard locked(list_and_notes_lock());
    // Asked once the lock is held, since the answer may change during the wait for it. A no counts
    // as success and leaves both files as they were.
    if (still_wanted && !still_wanted()) return {};
    const PendingUploadList unsent = without_sent(list, read_sent(directory));
    // Judged after the filtering: a list whose files were all noted as sent is removed, and its
    // account and paused flag go with it.
    if (unsent.uploads.empty()) {
        if (auto removed = remove_file(directory / kPendingUploadsFileName); !removed) return removed;
    } else if (const auto replaced = replace_kept_file(directory, kPendingUploadsFileName, dump_json(to_json(unsent))); !replaced) {
        log::warn("pending_uploads_not_saved", {{"message", replaced.error().message()}});
        return std::unexpected(from_io_error(replaced.error()));
    }
    // Reached only when the list was replaced or removed. After a failure above the notes stay,
    // because the old list still needs them.
    return remove_file(directory / kSentUploadsFileName);
}

Result<void> note_upload_sent(const std::filesystem::path& directory, std::string_view path,
                              const WriteStillWanted& still_wanted) {
    const std::lock_guard locked(list_and_notes_lock());
    if (still_wanted && !still_wanted()) return {};
    // JSON escapes a line break inside a path, so each note stays on the one line that read_sent
    // expects.
    const auto appended = append_kept_line(directory, kSentUploadsFileName, dump_json(Json(path)) + '\n');
    if (!appended) {
        log::warn("pending_upload_sent_not_noted", {{"message", appended.error().message()}});
        return std::unexpected(from_io_error(appended.error()));
    }
    return {};
}

std::optional<PendingUploadList> read_pending_uploads(const std::filesystem::path& directory) {
    const std::lock_guard locked(list_and_notes_lock());
    const auto text = read_kept_file(directory, kPendingUploadsFileName);
    if (!text) return std::nullopt;
    std::optional<PendingUploadList> list = list_from(Json::parse(*text, nullptr, false));
    if (!list) {
        log::warn("pending_uploads_unreadable");
        return std::nullopt;
    }
    // When every file was noted as sent, this is a list with no uploads, not nothing.
    return without_sent(*std::move(list), read_sent(directory));
}

Result<void> forget_pending_uploads(const std::filesystem::path& directory) {
    const std::lock_guard locked(list_and_notes_lock());
    // Both removals run before either result is looked at, so a failure on the list does not keep
    // the notes.
    const Result<void> list_removed = remove_file(directory / kPendingUploadsFileName);
    const Result<void> notes_removed = remove_file(directory / kSentUploadsFileName);
    return list_removed ? notes_removed : list_removed;
}

}  // namespace corvane
