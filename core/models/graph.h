#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/json.h"

namespace corvane {

// An upload destination. The identifier "default" stands for no particular graph.
struct Graph {
    std::string id;
    std::string label;
    bool is_default = false;
    std::optional<std::uint64_t> node_count;

    bool operator==(const Graph&) const = default;
};

void to_json(Json& json, const Graph& graph);

}  // namespace corvane
