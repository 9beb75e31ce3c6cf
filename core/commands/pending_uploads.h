#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"

namespace corvane::commands {

// The page's list of files not yet sent, kept on disk for the signed-in
// account so that a quit, a crash or a reboot does not lose it.

// Paths to the graph each was taken for.
using GraphsOfPaths = std::map<std::string, std::string>;

// Replaces the kept list with `paths`, in the page's order; an empty list
// forgets it. Each path is kept for its graph in `graph_ids`; one it does not
// name, for the graph it was read back with, else the active one. `paused`
// keeps that the user held the batch. Fails with Auth "Please sign in
// again." when nobody is signed in.
Result<void> save_pending_uploads(AppContext& context, std::vector<std::string> paths,
                                  std::optional<GraphsOfPaths> graph_ids = std::nullopt,
                                  std::optional<bool> paused = std::nullopt);

// The paths the signed-in account left unsent, as kept; empty when there are
// none, nobody is signed in, or the list is another account's.
Result<std::vector<std::string>> load_pending_uploads(AppContext& context);

// Whether the kept list was saved paused; false when there is none, nobody is
// signed in, or the list is another account's.
Result<bool> pending_uploads_paused(AppContext& context);

// Notes that `path` was sent, once the front end keeps a list: the list then
// reads without it, even before the front end saves it again.
void note_upload_sent(AppContext& context, std::string_view path);

// The same list made ready to send again: a file unpacked from an archive
// whose copy is gone is unpacked anew (each archive once) and its fresh copy
// takes its place. When the archive is gone too, the path stays as kept, so
// that its upload fails with the usual "File not found..." message.
// With `only`, just the kept files whose path is among those (what the front
// end offered, not what its running batch has saved meanwhile). Fails with
// "Please sign in again." when the account that asked is no longer signed in
// by the time the files are ready.
Result<std::vector<std::string>> restore_pending_uploads(AppContext& context,
                                                         std::optional<std::vector<std::string>> only);

// A folder or an archive read back from the kept list before it was opened
// holds files that go where it was dropped for: they are kept for its graph.
void keep_graph_for_contents(SharedState& state, std::string_view dropped_path, std::span<const std::string> files);

}  // namespace corvane::commands
