#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "models/graph.h"

namespace corvane::graph_service {

// The graphs of a successful list answer, which is either an object whose
// "items" array holds them or that array bare. Each graph needs a string "id"
// and "name", a boolean "is_default" and, when "node_count" is present and not
// null, a whole number from 0 up. Unknown keys are ignored; any other shape, or
// a key given twice anywhere, makes the whole answer undecodable (nothing).
std::optional<std::vector<Graph>> decode_graph_list(std::string_view body);

}  // namespace corvane::graph_service
