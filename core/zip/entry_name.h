#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zip/central_directory.h"

namespace corvane::zip {

// The entry's name as text: UTF-8 when the language-encoding flag is set
// (invalid sequences replaced), code page 437 otherwise.
std::string decoded_name(const EntryRecord& record);

// The name as a path that stays inside the output folder, unchanged; nothing
// when it holds a NUL, is absolute, or climbs above its first level with
// "..". Only "/" separates folders.
std::optional<std::string_view> enclosed_name(std::string_view name);

// Folders are marked by a trailing separator; archives made on Windows use "\".
bool is_folder_name(std::string_view name);

// Bookkeeping files that desktop systems leave in archives (resource forks,
// folder settings, thumbnail caches) are never worth uploading.
bool is_support_file(std::string_view enclosed);

// What unpacking does with an entry of this (decoded) name.
enum class EntryUse {
    Written,      // written at its enclosed name
    UnsafePath,   // it would land outside the output folder
    Folder,
    SupportFile,
};
EntryUse entry_use(std::string_view name);

}  // namespace corvane::zip
