#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

#include "files/directory.h"

namespace corvane::zip {

// {stem}-{millis}: the archive's name without its extension ("archive" when
// that is missing or not UTF-8) and the unpacking time in Unix milliseconds.
std::string output_folder_name(std::string_view archive_path, std::chrono::system_clock::time_point now);

struct OutputFolder {
    std::string path;  // as text, for the paths handed back to the page
    Directory directory;
};

// <temporary directory>/corvane-uploads/{stem}-{millis}. The temporary
// directory is shared on Linux, so both folders must be real folders that
// belong to this user; a same-named folder of our own is reused (two
// unpackings of one stem in the same millisecond).
std::expected<OutputFolder, std::error_code> create_output_folder(std::string_view archive_path);

}  // namespace corvane::zip
