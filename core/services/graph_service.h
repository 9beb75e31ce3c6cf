#pragma once

#include <string_view>
#include <vector>

#include "models/graph.h"
#include "services/http/http_client.h"

namespace corvane::graph_service {

// The graph that uploads go to when the backend has no graph routes at all.
Graph fallback_default_graph();

// The user's graphs in the backend's order. The versioned route is asked first
// and the unversioned one only when it answers 404; when both do, the list is
// the fallback default graph alone.
Result<std::vector<Graph>> list_graphs(const HttpClient& http, std::string_view base_url,
                                       std::string_view access_token);

}  // namespace corvane::graph_service
