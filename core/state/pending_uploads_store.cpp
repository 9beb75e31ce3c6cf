#include "state/pending_uploads_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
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

std::expected<void, std::error_code> sync_folder(const std::filesystem::path& directory) {
    UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return std::unexpected(last_error());
    if (::fsync(folder.get()) != 0) return std::unexpected(last_error());
    return {};
}

std::expected<void, std::error_code> replace_file(const std::filesystem::path& directory, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return std::unexpected(error);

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

}  // namespace

Result<void> write_pending_uploads(const std::filesystem::path& directory, const PendingUploadList& list) {
    if (list.uploads.empty()) return forget_pending_uploads(directory);
    const auto replaced = replace_file(directory, dump_json(to_json(list)));
    if (!replaced) {
        log::warn("pending_uploads_not_saved", {{"message", replaced.error().message()}});
        return std::unexpected(from_io_error(replaced.error()));
    }
    return {};
}

std::optional<PendingUploadList> read_pending_uploads(const std::filesystem::path& directory) {
    std::ifstream file(directory / kPendingUploadsFileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    std::optional<PendingUploadList> list = list_from(Json::parse(text.str(), nullptr, false));
    if (!list) log::warn("pending_uploads_unreadable");
    return list;
}

Result<void> forget_pending_uploads(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::remove(directory / kPendingUploadsFileName, error);
    if (error) return std::unexpected(from_io_error(error));
    return {};
}

}  // namespace corvane
