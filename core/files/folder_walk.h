#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"

namespace corvane {

struct FolderFiles {
    std::vector<std::string> paths;  // as text, in walk order
    std::size_t unsupported = 0;     // files left out because `takes` refused their name
};

// Whether a file of this name is worth handing on.
using FileNameFilter = std::function<bool(std::string_view name)>;

// Whether the path names a folder, a link to one included: a person who drops
// a link to a folder means the folder.
bool is_folder(const std::string& path);

// The files inside `folder`, depth first: each folder's files before its
// subfolders, both in byte order of their names. No symbolic link inside is
// followed, so the walk never leaves the folder. Links, hidden names, desktop
// support files and anything that is neither file nor folder are left out and
// logged; so are files whose name `takes` refuses, which are also counted.
// More than 10,000 files handed on fail the walk before it goes further (a
// whole home folder dropped by mistake must not turn into a batch), and so
// does a folder that cannot be read (the error names that folder).
Result<FolderFiles> walk_folder(const std::string& folder, const FileNameFilter& takes);

}  // namespace corvane
