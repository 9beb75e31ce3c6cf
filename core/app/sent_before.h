#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/settling_files.h"

namespace corvane {

// Whether the account's record (in `record_directory`) says the file at
// `path`, as `stamp` describes it, was sent into `graph_id`: the check
// upload_file makes for content already sent (same SHA-256 and size), made
// before a watched folder's file is handed over, so that a folder looked
// through at every start does not send its whole content again.
//
// A ZIP archive is recorded by its files, so it counts as sent only when
// every file it unpacks to that is sent at all (an accepted type) was
// recorded sent into the graph after the archive last changed: one file of
// it sent must not stand for the others.
bool sent_before(const std::filesystem::path& record_directory, std::string_view account, const std::string& path,
                 const std::string& graph_id, const FileStamp& stamp);

}  // namespace corvane
