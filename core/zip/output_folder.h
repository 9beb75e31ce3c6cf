#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "files/directory.h"

namespace corvane::zip {

// The folder under the temporary directory that holds every unpacking.
inline constexpr std::string_view kUploadsFolderName = "corvane-uploads";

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

// <temporary directory>/corvane-uploads/{stem}-{millis}, made with every
// missing parent. The temporary directory is shared on Linux, so both folders
// must be real folders that belong to this user, and both are kept private to
// them (rwx------): they hold copies of the user's documents.
std::expected<OutputFolder, std::error_code> create_output_folder(std::string_view archive_path);

// Removes the output folder with what was written into it, unless another
// unpacking shares it.
void discard_output_folder(const OutputFolder& folder);

}  // namespace corvane::zip
