#include "zip/output_folder.h"

#include <filesystem>

#include "files/path_extension.h"
#include "text/utf8.h"

namespace corvane::zip {

std::string output_folder_name(std::string_view archive_path, std::chrono::system_clock::time_point now) {
    const auto stem = path_stem(archive_path);
    const std::string_view name = stem && is_valid_utf8(*stem) ? *stem : "archive";
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return std::string(name) + "-" + std::to_string(millis < 0 ? 0 : millis);
}

std::expected<OutputFolder, std::error_code> create_output_folder(std::string_view archive_path) {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return std::unexpected(error);
    std::filesystem::create_directories(temporary, error);
    if (error) return std::unexpected(error);

    const std::string name = output_folder_name(archive_path, std::chrono::system_clock::now());
    auto root = Directory::open(temporary.string());
    if (!root) return std::unexpected(root.error());
    auto uploads = root->open_or_create_folder("corvane-uploads");
    if (!uploads) return std::unexpected(uploads.error());
    if (auto owned = uploads->check_owned_by_current_user(); !owned) return std::unexpected(owned.error());
    auto folder = uploads->open_or_create_folder(name);
    if (!folder) return std::unexpected(folder.error());
    if (auto owned = folder->check_owned_by_current_user(); !owned) return std::unexpected(owned.error());

    return OutputFolder{to_valid_utf8((temporary / "corvane-uploads" / name).string()), std::move(*folder)};
}

}  // namespace corvane::zip
