/*
 * Finds the graph a user means in two passes, ids before names, so an id wins even where another
 * graph bears it as its name. A name shared by several graphs is refused rather than guessed at,
 * and the refusal carries the listing with the ids needed to choose.
 */
#include "graph_choice.h"

#include "text/lower_case.h"

namespace corvane::cli {

std::string graph_name(const Json& graph) { return graph.value("label", std::string()); }

std::expected<Json, std::string> choose_graph(const Json& graphs, std::string_view wanted) {
    for (const Json& graph : graphs) {
        if (graph.value("id", std::string()) == wanted) return graph;
    }
    // Both sides are lowered the same way, so "research" finds "Research"; ids above must match
    // exactly.
    const std::string wanted_lower = to_lower_unicode(wanted);
    std::vector<const Json*> named;
    for (const Json& graph : graphs) {
        if (to_lower_unicode(graph_name(graph)) == wanted_lower) named.push_back(&graph);
    }
    if (named.size() == 1) return *named.front();
    const std::string problem = named.empty() ? "no graph is named '" + std::string(wanted) + "'"
                                              : "more than one graph is named '" + std::string(wanted) +
                                                    "'; name it by its id";
    return std::unexpected(problem + ". Your graphs:\n" + graph_listing(graphs));
}

std::string graph_listing(const Json& graphs) {
    std::string listing;
    for (const Json& graph : graphs) {
        listing += graph.value("is_default", false) ? "★ " : "  ";
        listing += graph_name(graph) + "  (" + graph.value("id", std::string()) + ")\n";
    }
    return listing;
}

}  // namespace corvane::cli
