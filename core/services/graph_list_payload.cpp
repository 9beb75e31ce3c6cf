/*
 * Decodes a graph list in layers: the body is parsed strictly, the array is located, and each
 * element becomes a Graph. A failure in any layer travels up as nothing, so the caller gets the
 * complete list or none of it.
 */
#include "services/graph_list_payload.h"

#include "json/strict_json.h"

namespace corvane::graph_service {
namespace {

std::optional<Graph> graph_from(const Json& backend_graph) {
    if (!backend_graph.is_object()) return std::nullopt;
    const auto id = backend_graph.find("id");
    const auto name = backend_graph.find("name");
    const auto is_default = backend_graph.find("is_default");
    if (id == backend_graph.end() || !id->is_string()) return std::nullopt;
    if (name == backend_graph.end() || !name->is_string()) return std::nullopt;
    if (is_default == backend_graph.end() || !is_default->is_boolean()) return std::nullopt;

    Graph graph{.id = id->get<std::string>(),
                .label = name->get<std::string>(),
                .is_default = is_default->get<bool>(),
                .node_count = std::nullopt};
    const auto node_count = backend_graph.find("node_count");
    // Absent and null both leave the count unset and keep the graph; a value such as -1 rejects
    // it.
    if (node_count != backend_graph.end() && !node_count->is_null()) {
        graph.node_count = as_unsigned_integer(*node_count);
        if (!graph.node_count) return std::nullopt;
    }
    return graph;
}

std::optional<std::vector<Graph>> graphs_from(const Json& items) {
    // An empty array passes and gives an empty list, which is distinct from nothing.
    if (!items.is_array()) return std::nullopt;
    std::vector<Graph> graphs;
    graphs.reserve(items.size());
    for (const Json& item : items) {
        std::optional<Graph> graph = graph_from(item);
        if (!graph) return std::nullopt;
        graphs.push_back(*std::move(graph));
    }
    return graphs;
}

}  // namespace

std::optional<std::vector<Graph>> decode_graph_list(std::string_view body) {
    const std::optional<Json> payload = parse_strict_json(body);
    if (!payload) return std::nullopt;
    if (payload->is_object()) {
        const auto items = payload->find("items");
        if (items == payload->end()) return std::nullopt;
        return graphs_from(*items);
    }
    // A string, number or other non-array value also arrives here and is refused by the array
    // check in graphs_from.
    return graphs_from(*payload);
}

}  // namespace corvane::graph_service
