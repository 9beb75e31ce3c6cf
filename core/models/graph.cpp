/*
 * Writes a graph as JSON; node_count is always present, as null when unset.
 */
#include "models/graph.h"

namespace corvane {

void to_json(Json& json, const Graph& graph) {
    json = Json::object();
    json["id"] = graph.id;
    json["label"] = graph.label;
    json["is_default"] = graph.is_default;
    json["node_count"] = graph.node_count ? Json(*graph.node_count) : Json(nullptr);
}

}  // namespace corvane
