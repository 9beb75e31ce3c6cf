#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "errors/app_error.h"
#include "files/local_path.h"

namespace corvane::upload_service {

inline constexpr std::uint64_t kMaxUploadBytes = 50ull * 1024 * 1024;

// Whether a local file may be uploaded, judged from its metadata (links
// followed) and its name only: the size in bytes, or the File error that tells
// the user why not. Opens nothing and logs nothing.
Result<std::uint64_t> validate_file(const LocalPath& path);

// validate_file's rules for the size alone: nothing, or more than
// kMaxUploadBytes, is the File error that tells the user why not. The upload
// judges the bytes it read by them too, as a file may change after validation.
Result<void> validate_size(std::uint64_t size, const std::string& path);

// Every file type the app uploads: its extension (lower case) and the content
// type it is sent with. Also what the desktop is told the app opens.
std::span<const std::pair<std::string_view, std::string_view>> accepted_file_types();

// The content type a file of this path is sent with, chosen by its extension
// in any letter case; nothing when the extension is not accepted.
std::optional<std::string_view> content_type_for(std::string_view path);

// Whether the path names a ZIP archive (by its extension, in any letter case),
// which is unpacked and its files sent rather than sent itself.
bool is_zip_path(std::string_view path);

// Whether a file found in a folder (dropped or watched) is handed on: a ZIP
// archive or a file of an accepted type. A file dropped by itself is judged by
// validation instead, which tells the user why it was refused; inside a
// folder, one refusal per stray file would bury the files that are sent.
bool is_taken_from_folder(std::string_view name);

}  // namespace corvane::upload_service
