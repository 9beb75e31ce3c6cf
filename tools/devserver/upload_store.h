#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "multipart_upload.h"

namespace corvane::devserver {

struct StoredUpload {
    std::string account;  // the e-mail address of the account it arrived in
    std::string graph;
    std::string name;  // as the client sent it
    std::string content_type;
    std::uint64_t size = 0;
    std::string sha256;
    std::string file_id;
    std::string node_key;
    std::filesystem::path path;
};

// The folder uploads go to: `requested`, created when missing, or a new
// folder under the temporary directory when `requested` is empty.
std::expected<std::filesystem::path, std::string> prepare_data_folder(const std::filesystem::path& requested);

// Writes each received file into a folder per graph under the data folder and
// remembers what arrived, in order. A name already taken gets " (2)", " (3)"…
class UploadStore {
public:
    explicit UploadStore(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }

    // Fails with a reason for the log.
    std::expected<StoredUpload, std::string> store(std::string_view account, std::string_view graph,
                                                   const ReceivedFile& file);
    std::vector<StoredUpload> uploads() const;

private:
    const std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::vector<StoredUpload> uploads_;
};

}  // namespace corvane::devserver
