// Systems without a watcher here yet: every watched folder is looked through
// on the rescan interval. macOS would tell of changes through FSEvents, one
// stream per watched root; as it has no "closed after writing", a file it
// tells of as made, changed or renamed in would be Arrived, and the settling
// alone would decide when the file is whole.
#include "platform/folder_watcher.h"
#include "platform/rescanning_folder_watcher.h"

namespace corvane::platform {

std::unique_ptr<FolderWatcher> make_folder_watcher(FolderWatcherOptions) { return make_rescanning_folder_watcher(); }

}  // namespace corvane::platform
