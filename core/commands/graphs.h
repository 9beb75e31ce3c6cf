#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "models/graph.h"

namespace corvane::commands {

Result<std::vector<Graph>> list_graphs(AppContext& context);
Result<std::optional<Graph>> get_active_graph(AppContext& context);
Result<void> set_active_graph(AppContext& context, std::string graph_id);

// The account's graph of that id, as last listed.
std::optional<Graph> listed_graph(const AppState& state, std::string_view graph_id);

// Where an upload of `path` goes: the graph a file read back from the kept
// list was dropped for, while the account still lists it; else the active
// graph. None when neither is known.
std::optional<Graph> upload_destination(const AppState& state, std::string_view path);

}  // namespace corvane::commands
