/*
 * Prepares the data folder and keeps received files in it, one subfolder per graph, with a record
 * of each in memory. A file is written first and recorded after, so the list holds only files that
 * were fully written. Records live as long as the store; files already in the folder are not read
 * back.
 */
#include "upload_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/content_digest.h"
#include "random_text.h"
#include "safe_file_name.h"

namespace corvane::devserver {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// The number goes before the extension: "notes.txt" with 3 becomes "notes (3).txt". Number 1
// leaves the name as it is.
fs::path numbered_name(const std::string& name, int number) {
    if (number == 1) return name;
    const fs::path plain(name);
    return plain.stem().string() + " (" + std::to_string(number) + ")" + plain.extension().string();
}

// "x" makes the open fail when the name exists, so two uploads of the same
// name at once can never write into one file.
std::expected<fs::path, std::string> write_new_file(const fs::path& folder, const std::string& name,
                                                    std::string_view content) {
    for (int number = 1;; ++number) {
        const fs::path path = folder / numbered_name(name, number);
        UniqueFile file(std::fopen(path.c_str(), "wbx"));
        if (!file) {
            // Only a taken name moves on to the next number; any other error would repeat for each
            // name, so it ends the loop.
            if (errno == EEXIST) continue;
            return std::unexpected(path.string() + ": " + std::strerror(errno));
        }
        // Buffered bytes may fail only at close, so its result counts too. release() keeps the
        // deleter from closing a second time; after a short write it is not reached and the
        // deleter does the closing.
        if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size() ||
            std::fclose(file.release()) != 0) {
            return std::unexpected(path.string() + ": " + std::strerror(errno));
        }
        return path;
    }
}

}  // namespace

std::expected<fs::path, std::string> prepare_data_folder(const fs::path& requested) {
    std::error_code error;
    if (requested.empty()) {
        const fs::path temp = fs::temp_directory_path(error);
        if (error) return std::unexpected("temporary directory: " + error.message());
        std::string pattern = (temp / "corvane-devserver-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real folder name.
        if (mkdtemp(pattern.data()) == nullptr) return std::unexpected(pattern + ": " + std::strerror(errno));
        return fs::path(pattern);
    }
    fs::create_directories(requested, error);
    if (error) return std::unexpected(requested.string() + ": " + error.message());
    return fs::absolute(requested, error);
}

std::expected<StoredUpload, std::string> UploadStore::store(std::string_view account, std::string_view graph,
                                                        const ReceivedFile& file) {
    const fs::path folder = root_ / safe_file_name(graph);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected(folder.string() + ": " + error.message());

    auto path = write_new_file(folder, safe_file_name(file.name), file.content);
    if (!path) return std::unexpected(path.error());

    const std::string file_id = random_hex(16);
    // The record keeps the name as the client sent it, while the path holds the cleaned and
    // perhaps numbered one. The id is 32 hex characters, and the node key reuses its first 12.
    StoredUpload upload{std::string(account),
                        std::string(graph),
                        file.name,
                        file.content_type,
                        file.content.size(),
                        digest_of(file.content).value_or(ContentDigest{}).sha256,
                        file_id,
                        "file:" + file_id.substr(0, 12),
                        *path};
    // Locked only for the append, so slow disk writes do not hold up other uploads or the listing.
    std::lock_guard lock(mutex_);
    uploads_.push_back(upload);
    return upload;
}

std::vector<StoredUpload> UploadStore::uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

}  // namespace corvane::devserver
