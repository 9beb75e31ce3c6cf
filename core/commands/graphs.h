#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "models/graph.h"

namespace corvane::commands {

Result<std::vector<Graph>> list_graphs(AppContext& context);
Result<std::optional<Graph>> get_active_graph(AppContext& context);
Result<void> set_active_graph(AppContext& context, std::string graph_id);

}  // namespace corvane::commands
