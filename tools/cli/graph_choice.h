#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "json/json.h"

namespace corvane::cli {

// The graph `wanted` names among `graphs` (list_graphs' answer): the one
// whose id it is, else the one whose name it is, case aside. The error says
// why none could be chosen and lists the graphs.
std::expected<Json, std::string> choose_graph(const Json& graphs, std::string_view wanted);

// One line per graph, its name and id, ★ before the default.
std::string graph_listing(const Json& graphs);

std::string graph_name(const Json& graph);

}  // namespace corvane::cli
