#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "files/directory.h"

namespace corvane::zip {

// The folder under the temporary directory that holds this user's
// unpackings: "corvane-uploads-<uid>". The temporary directory is shared by
// every local user, and a folder of one name for all would belong to whoever
// made it first (or planted it), leaving everyone else unable to unpack.
std::string uploads_folder_name();

// Every unpacking of this user lies below this folder; the one place that
// decides where, for the unpacking and for those who find its files again.
std::filesystem::path unpacked_files_root();

// The folder that earlier versions shared between users; only tidied up now.
inline constexpr std::string_view kSharedUploadsFolderName = "corvane-uploads";

// {stem}-{millis}: the archive's name without its extension ("archive" when
// that is missing or not UTF-8) and the unpacking time in Unix milliseconds.
std::string output_folder_name(std::string_view archive_path, std::chrono::system_clock::time_point now);

// When an unpacking with this folder name started; nothing when the name is
// not one that output_folder_name gives.
std::optional<std::chrono::system_clock::time_point> output_folder_time(std::string_view name);

struct OutputFolder {
    std::string path;  // as text, for the paths handed back to the page
    Directory directory;
    Directory uploads;  // the folder that holds it
    std::string name;
    bool made_now;  // false: another unpacking of the same stem in the same millisecond made it
};

// <unpacked_files_root()>/{stem}-{millis}, made with every missing parent.
// The temporary directory is shared on Linux, so both folders
// must be real folders that belong to this user, and both are kept private to
// them (rwx------): they hold copies of the user's documents.
std::expected<OutputFolder, std::error_code> create_output_folder(std::string_view archive_path);

// Removes the output folder with what was written into it, unless another
// unpacking shares it.
void discard_output_folder(const OutputFolder& folder);

}  // namespace corvane::zip
