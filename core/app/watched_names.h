#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/settings_store.h"

namespace corvane {

// The folder names a watched tree goes into: those a dropped folder's walk
// goes into too (no hidden or support names), in UTF-8.
bool descends_into_watched(std::string_view name);

// Whether the file at `relative` below its watched folder is one to send: no
// name on the way hidden, a support file or not UTF-8 (the rules of a dropped
// folder), not a name programs write under, and a type that is sent.
bool is_watched_file_name(std::string_view relative);

// The path below `root` (never empty for a path inside it).
std::string_view relative_to(std::string_view path, std::string_view root);

// Each folder once, by its normal path ("." and ".." resolved, no repeated or
// trailing "/"); the first choice of a folder named twice wins.
std::vector<WatchedFolder> distinct_folders(const std::vector<WatchedFolder>& folders);

}  // namespace corvane
