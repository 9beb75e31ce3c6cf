/*
 * Lists a fixed table of graphs on up to two paths, and answers for the upload route whether an id
 * is in that table. Both paths pass the chaos check, then authorise, and only then build the list.
 */
#include <cstdint>
#include <optional>

#include "routes/replies.h"
#include "routes/server_context.h"

namespace corvane::devserver {
namespace {

struct DemoGraph {
    const char* id;
    const char* name;
    bool is_default;
    // Empty means the count is unknown, which differs from a count of zero.
    std::optional<std::uint64_t> node_count;
};

// One default and one without a node count, the two shapes the client must render.
constexpr DemoGraph kDemoGraphs[] = {
    {"graph-personal", "Personal notes", true, 128},
    {"graph-research", "Research", false, 2048},
    {"graph-inbox", "Inbox", false, std::nullopt},
};

Json graph_list() {
    Json items = Json::array();
    for (const DemoGraph& graph : kDemoGraphs) {
        Json item{{"id", graph.id}, {"name", graph.name}, {"is_default", graph.is_default}};
        // The key is left out rather than sent as null: graph-inbox has no node_count at all.
        if (graph.node_count) item["node_count"] = *graph.node_count;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

bool is_demo_graph(std::string_view id) {
    // The view is compared by content and case, so "Graph-Inbox" does not match.
    for (const DemoGraph& graph : kDemoGraphs) {
        if (id == graph.id) return true;
    }
    return false;
}

void add_graph_routes(httplib::Server& server, ServerContext& context) {
    // The two routes answer in the two list shapes the client accepts.
    if (context.options.versioned_routes) {
        server.Get("/api/v1/graphs",
                   behind_chaos(context, [&context](const httplib::Request& request, httplib::Response& response) {
                       // authorise has already written the 401 when it gives null, so nothing may
                       // be added to the response.
                       if (!authorise(request, response, context, RouteFamily::Graphs)) return;
                       reply_json(response, 200, Json{{"items", graph_list()}});
                   }));
    }
    server.Get("/api/graphs",
               behind_chaos(context, [&context](const httplib::Request& request, httplib::Response& response) {
                   if (!authorise(request, response, context, RouteFamily::Graphs)) return;
                   reply_json(response, 200, graph_list());
               }));
}

}  // namespace corvane::devserver
