/*
 * Names, creates and removes the private folder that receives one unpacking. The name carries the
 * start time, which output_folder_time() reads back from the text alone. create_output_folder()
 * works down from the temporary directory, opening each level through the one above it, and keeps
 * the parent's handle so that discard_output_folder() can later remove the folder by name.
 */
#include "zip/output_folder.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>

#include "files/path_extension.h"
#include "files/temporary_directory.h"
#include "text/utf8.h"

namespace corvane::zip {

// The effective user id keeps users apart: id 1000 gives "corvane-uploads-1000".
std::string uploads_folder_name() { return std::string(kSharedUploadsFolderName) + "-" + std::to_string(::geteuid()); }

std::filesystem::path unpacked_files_root() { return temporary_directory() / uploads_folder_name(); }

std::string output_folder_name(std::string_view archive_path, std::chrono::system_clock::time_point now) {
    const auto stem = path_stem(archive_path);
    const std::string_view name = stem && is_valid_utf8(*stem) ? *stem : "archive";
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // A clock set before 1970 counts as 0. A negative number would add a second dash, and
    // "report--5" would be read back as 5.
    return std::string(name) + "-" + std::to_string(millis < 0 ? 0 : millis);
}

std::optional<std::chrono::system_clock::time_point> output_folder_time(std::string_view name) {
    // The last dash is the separator because the stem may hold dashes itself:
    // "my-trip-1700000000000" splits after "trip". A dash at position 0 would mean an empty stem.
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || dash == 0) return std::nullopt;
    const std::string_view digits = name.substr(dash + 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    using std::chrono::milliseconds;
    // The clock may tick finer than milliseconds, so a larger count would overflow on conversion.
    // With nanosecond ticks the limit is 9223372036854.
    constexpr auto kLatest = std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::duration::max());
    std::int64_t millis = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), millis);
    if (error != std::errc() || end != digits.data() + digits.size() || millis > kLatest.count()) return std::nullopt;
    return std::chrono::system_clock::time_point(milliseconds(millis));
}

std::expected<OutputFolder, std::error_code> create_output_folder(std::string_view archive_path) {
    const std::filesystem::path temporary = temporary_directory();
    std::error_code error;
    std::filesystem::create_directories(temporary, error);
    if (error) return std::unexpected(error);

    const std::string name = output_folder_name(archive_path, std::chrono::system_clock::now());
    auto root = Directory::open(temporary.string());
    if (!root) return std::unexpected(root.error());
    auto uploads = root->open_or_create_private_folder(uploads_folder_name());
    if (!uploads) return std::unexpected(uploads.error());
    auto folder = uploads->directory.open_or_create_private_folder(name);
    if (!folder) return std::unexpected(folder.error());

    return OutputFolder{
        .path = to_valid_utf8((unpacked_files_root() / name).string()),
        .directory = std::move(folder->directory),
        .uploads = std::move(uploads->directory),
        .name = name,
        .made_now = folder->made_now,
    };
}

void discard_output_folder(const OutputFolder& folder) {
    // A folder that already existed belongs to another unpacking too and is left alone. A failed
    // removal is ignored.
    if (folder.made_now) (void)folder.uploads.remove_folder_tree(folder.name);
}

}  // namespace corvane::zip
