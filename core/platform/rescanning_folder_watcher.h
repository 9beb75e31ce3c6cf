#pragma once

#include <memory>

#include "platform/folder_watcher.h"

namespace corvane::platform {

// A watcher for systems without one of their own: it watches nothing (every
// root that stands is Unsupported, so that its owner looks through it from
// time to time instead) and only waits. Built everywhere, so that the
// fallback is tested here too.
std::unique_ptr<FolderWatcher> make_rescanning_folder_watcher();

}  // namespace corvane::platform
