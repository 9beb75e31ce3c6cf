#include "commands/graphs.h"

#include <algorithm>

#include "commands/auth.h"
#include "log/log.h"
#include "services/graph_service.h"
#include "state/backend_connection.h"

namespace corvane::commands {
namespace {

// The graph uploads go to when the user has not chosen: the first one the
// backend marks as default, else simply the first.
std::optional<Graph> preferred_graph(const std::vector<Graph>& graphs) {
    for (const Graph& graph : graphs) {
        if (graph.is_default) return graph;
    }
    if (graphs.empty()) return std::nullopt;
    return graphs.front();
}

}  // namespace

Result<std::vector<Graph>> list_graphs(AppContext& context) {
    const Result<Session> session = get_valid_session(context);
    if (!session) return std::unexpected(session.error());
    const auto connection = context.state.with(backend_connection_of);
    if (!connection) return std::unexpected(connection.error());

    Result<std::vector<Graph>> graphs =
        graph_service::list_graphs(*connection->http, connection->api_base_url, session->access_token);
    if (!graphs) return graphs;
    log::info("graphs_loaded", {{"count", graphs->size()}});

    // A choice already made stands, even when the new list lacks it: the user
    // (or an overlapping call) made it, and only set_active_graph changes it.
    // A list that arrives after a sign-out (or a sign-in as someone else)
    // belongs to nobody here any more.
    const auto stored = context.state.with([&graphs, &session](AppState& state) {
        if (!state.session || state.session->user_id != session->user_id) return false;
        state.graphs = *graphs;
        if (!state.active_graph) state.active_graph = preferred_graph(*graphs);
        return true;
    });
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return std::unexpected(sign_in_again());
    return graphs;
}

Result<std::optional<Graph>> get_active_graph(AppContext& context) {
    return context.state.with([](AppState& state) { return state.active_graph; });
}

Result<void> set_active_graph(AppContext& context, std::string graph_id) {
    const auto found = context.state.with([&graph_id](AppState& state) {
        for (const Graph& graph : state.graphs) {
            if (graph.id == graph_id) {
                state.active_graph = graph;
                return true;
            }
        }
        return false;
    });
    if (!found) return std::unexpected(found.error());
    // An unknown id changes nothing: the previous choice, or none, stays. The
    // message is the one the page has always shown for this case.
    if (!*found) return std::unexpected(AppError::graph("The selected graph no longer exists. Switched to default."));
    return {};
}

std::optional<Graph> listed_graph(const AppState& state, std::string_view graph_id) {
    const auto listed = std::ranges::find(state.graphs, graph_id, &Graph::id);
    if (listed == state.graphs.end()) return std::nullopt;
    return *listed;
}

std::optional<Graph> upload_destination(const AppState& state, std::string_view path) {
    if (const auto kept = state.kept_graphs.by_path.find(path); kept != state.kept_graphs.by_path.end()) {
        if (std::optional<Graph> listed = listed_graph(state, kept->second.id)) return listed;
    }
    return state.active_graph;
}

}  // namespace corvane::commands
