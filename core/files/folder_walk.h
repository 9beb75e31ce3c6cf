#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "files/local_path.h"

namespace corvane {

struct FolderFiles {
    std::vector<std::string> paths;      // as text, in walk order
    std::size_t unsupported = 0;         // files left out because `takes` refused their name
    std::size_t unreadable_names = 0;    // files whose names are not UTF-8, so no text can name them
    std::size_t unreadable_folders = 0;  // subfolders that could not be read or named
};

// Whether a file of this name is worth handing on.
using FileNameFilter = std::function<bool(std::string_view name)>;

// Names a walk leaves out whatever they name, file or folder: hidden names
// (which keep a project's version-control internals and editor state at
// home) and desktop support files (__MACOSX, .DS_Store, Thumbs.db, ...).
bool is_left_out_name(std::string_view name);

// Whether the path names a folder, a link to one included: a person who drops
// a link to a folder means the folder.
bool is_folder(const LocalPath& path);

// The files inside `folder`, depth first: each folder's files before its
// subfolders, both in byte order of their names. No symbolic link inside is
// followed, so the walk never leaves the folder. Links, hidden names, desktop
// support files and anything that is neither file nor folder are left out and
// logged. Left out, logged and counted, as the user can do something about
// them: files whose name `takes` refuses, names that are not UTF-8, and
// subfolders that cannot be read (a drive's lost+found).
// The walk fails, naming the folder, when the top folder cannot be read, when
// more than 10,000 files would be handed on (a whole home folder dropped by
// mistake must not turn into a batch), when a folder holds itself (a bind
// mount onto one of its own subfolders) and when folders nest deeper than
// kMaxFolderDepth.
Result<FolderFiles> walk_folder(const LocalPath& folder, const FileNameFilter& takes);

// Deeper than any tree people keep, and few enough open handles (one per
// level) to stay far inside the process's limit.
inline constexpr std::size_t kMaxFolderDepth = 256;

}  // namespace corvane
