#pragma once

#include <vector>

#include "app/app_context.h"
#include "app/folder_watching.h"

namespace corvane::commands {

// The files of the signed-in account's watched folders that became whole
// since the last call, oldest first, each with its folder's graph; they leave.
// Empty while nobody is signed in, and where nothing is watched.
Result<std::vector<WatchedFile>> drain_watched_files(AppContext& context);

// How the signed-in account's watched folders stand, for a settings view.
struct WatchingAnswer {
    bool paused = false;
    std::vector<WatchedFolderStatus> folders;

    bool operator==(const WatchingAnswer&) const = default;
};

// {"paused", "folders": [{"path", "graphId", "state"}, …]}
void to_json(Json& json, const WatchingAnswer& answer);

// The signed-in account's watched folders, in the order of its settings.
// Auth "Please sign in again." when nobody is signed in.
Result<WatchingAnswer> watched_folder_states(AppContext& context);

}  // namespace corvane::commands
