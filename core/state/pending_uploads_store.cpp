#include "state/pending_uploads_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "errors/conversions.h"
#include "files/directory.h"
#include "files/unique_fd.h"
#include "json/json.h"
#include "log/log.h"

namespace corvane {
namespace {

Json to_json(const PendingUploadList& list) {
    Json uploads = Json::array();
    for (const PendingUpload& upload : list.uploads) {
        Json item{{"filePath", upload.file_path}};
        if (upload.from_archive) {
            item["archivePath"] = upload.from_archive->archive_path;
            item["entryName"] = upload.from_archive->entry_name;
        }
        uploads.push_back(std::move(item));
    }
    return Json{{"account", list.account}, {"uploads", std::move(uploads)}};
}

std::optional<std::string> string_at(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<PendingUpload> upload_from(const Json& item) {
    if (!item.is_object()) return std::nullopt;
    std::optional<std::string> file_path = string_at(item, "filePath");
    if (!file_path) return std::nullopt;
    PendingUpload upload{*std::move(file_path), std::nullopt};
    if (!item.contains("archivePath") && !item.contains("entryName")) return upload;
    std::optional<std::string> archive = string_at(item, "archivePath");
    std::optional<std::string> entry = string_at(item, "entryName");
    if (!archive || !entry) return std::nullopt;
    upload.from_archive = ArchiveEntry{*std::move(archive), *std::move(entry)};
    return upload;
}

std::optional<PendingUploadList> list_from(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    std::optional<std::string> account = string_at(json, "account");
    const auto uploads = json.find("uploads");
    if (!account || uploads == json.end() || !uploads->is_array()) return std::nullopt;
    PendingUploadList list{*std::move(account), {}};
    for (const Json& item : *uploads) {
        std::optional<PendingUpload> upload = upload_from(item);
        if (!upload) return std::nullopt;
        list.uploads.push_back(*std::move(upload));
    }
    return list;
}

std::error_code last_error() { return {errno, std::generic_category()}; }

// The list and its notes change together: a note taken while a list is
// written counts against that list or the next one, and is never wiped out
// by a list made before the file was sent.
std::mutex& list_and_notes_lock() {
    static std::mutex lock;
    return lock;
}

std::set<std::string, std::less<>> read_sent(const std::filesystem::path& directory) {
    std::set<std::string, std::less<>> sent;
    std::ifstream file(directory / kSentUploadsFileName, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        // A line cut short by a crash mid-write reads as nothing.
        const Json path = Json::parse(line, nullptr, false);
        if (path.is_string()) sent.insert(path.get<std::string>());
    }
    return sent;
}

PendingUploadList without_sent(PendingUploadList list, const std::set<std::string, std::less<>>& sent) {
    std::erase_if(list.uploads, [&sent](const PendingUpload& upload) { return sent.contains(upload.file_path); });
    return list;
}

Result<void> remove_file(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) return std::unexpected(from_io_error(error));
    return {};
}

std::expected<void, std::error_code> sync_folder(const std::filesystem::path& directory) {
    UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return std::unexpected(last_error());
    if (::fsync(folder.get()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> make_folder(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return std::unexpected(error);
    return {};
}

std::expected<void, std::error_code> replace_file(const std::filesystem::path& directory, const std::string& text) {
    if (auto made = make_folder(directory); !made) return made;

    // Unique per writer, so two saves at once never write into one file.
    std::string temporary = (directory / (std::string(kPendingUploadsFileName) + ".XXXXXX")).string();
    UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));  // rw------- whatever the umask
    if (!file) return std::unexpected(last_error());
    const auto written = write_all(file.get(), text.data(), text.size());
    const bool flushed = written && ::fsync(file.get()) == 0;
    const std::error_code write_error = written ? last_error() : written.error();
    file.reset();
    if (!flushed) {
        ::unlink(temporary.c_str());
        return std::unexpected(write_error);
    }
    if (::rename(temporary.c_str(), (directory / kPendingUploadsFileName).c_str()) != 0) {
        const std::error_code rename_error = last_error();
        ::unlink(temporary.c_str());
        return std::unexpected(rename_error);
    }
    return sync_folder(directory);
}

// One write, so that a kill leaves the line whole or not there at all.
std::expected<void, std::error_code> append_line(const std::filesystem::path& directory, std::string_view name,
                                                 const std::string& line) {
    if (auto made = make_folder(directory); !made) return made;
    UniqueFd file(::open((directory / name).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!file) return std::unexpected(last_error());
    return write_all(file.get(), line.data(), line.size());
}

}  // namespace

Result<void> write_pending_uploads(const std::filesystem::path& directory, const PendingUploadList& list,
                                   const WriteStillWanted& still_wanted) {
    const std::lock_guard locked(list_and_notes_lock());
    if (still_wanted && !still_wanted()) return {};
    const PendingUploadList unsent = without_sent(list, read_sent(directory));
    if (unsent.uploads.empty()) {
        if (auto removed = remove_file(directory / kPendingUploadsFileName); !removed) return removed;
    } else if (const auto replaced = replace_file(directory, dump_json(to_json(unsent))); !replaced) {
        log::warn("pending_uploads_not_saved", {{"message", replaced.error().message()}});
        return std::unexpected(from_io_error(replaced.error()));
    }
    return remove_file(directory / kSentUploadsFileName);
}

Result<void> note_upload_sent(const std::filesystem::path& directory, std::string_view path,
                              const WriteStillWanted& still_wanted) {
    const std::lock_guard locked(list_and_notes_lock());
    if (still_wanted && !still_wanted()) return {};
    const auto appended = append_line(directory, kSentUploadsFileName, dump_json(Json(path)) + '\n');
    if (!appended) {
        log::warn("pending_upload_sent_not_noted", {{"message", appended.error().message()}});
        return std::unexpected(from_io_error(appended.error()));
    }
    return {};
}

std::optional<PendingUploadList> read_pending_uploads(const std::filesystem::path& directory) {
    const std::lock_guard locked(list_and_notes_lock());
    std::ifstream file(directory / kPendingUploadsFileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    std::optional<PendingUploadList> list = list_from(Json::parse(text.str(), nullptr, false));
    if (!list) {
        log::warn("pending_uploads_unreadable");
        return std::nullopt;
    }
    return without_sent(*std::move(list), read_sent(directory));
}

void remove_abandoned_saves(const std::filesystem::path& directory, std::filesystem::file_time_type now) {
    using namespace std::chrono_literals;
    const std::string prefix = std::string(kPendingUploadsFileName) + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        // mkostemp's six characters after the list's own name.
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) continue;
        std::error_code ignored;
        if (entry.symlink_status(ignored).type() != std::filesystem::file_type::regular) continue;
        const auto written = entry.last_write_time(ignored);
        if (ignored || now - written < 1min) continue;
        if (std::filesystem::remove(entry.path(), ignored)) log::info("abandoned_pending_uploads_save_removed");
    }
}

Result<void> forget_pending_uploads(const std::filesystem::path& directory) {
    const std::lock_guard locked(list_and_notes_lock());
    const Result<void> list_removed = remove_file(directory / kPendingUploadsFileName);
    const Result<void> notes_removed = remove_file(directory / kSentUploadsFileName);
    return list_removed ? notes_removed : list_removed;
}

}  // namespace corvane
