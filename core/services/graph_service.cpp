/*
 * Fetches the user's graphs by trying the known routes in order with the same authorization
 * header. Only a 404 moves on to the next route; any other outcome ends the call with a list or an
 * error. Running out of routes yields the fallback graph.
 */
#include "services/graph_service.h"

#include <array>
#include <string>

#include "errors/conversions.h"
#include "log/log.h"
#include "services/graph_list_payload.h"
#include "services/http/header_line.h"
#include "text/utf8.h"

namespace corvane::graph_service {
namespace {

// The order is the order of asking.
constexpr std::array<std::string_view, 2> kGraphRoutes{"/api/v1/graphs", "/api/graphs"};
constexpr std::size_t kLoggedBodyCharacters = 300;

}  // namespace

Graph fallback_default_graph() {
    return Graph{.id = "default", .label = "Default", .is_default = true, .node_count = std::nullopt};
}

Result<std::vector<Graph>> list_graphs(const HttpClient& http, std::string_view base_url,
                                       std::string_view access_token) {
    // A token that cannot form a header line, such as one holding a line break, ends the call
    // before any request is sent.
    const std::optional<std::string> authorization = bearer_header(access_token);
    if (!authorization) return std::unexpected(AppError::graph("Couldn't load your graphs."));
    for (std::string_view route : kGraphRoutes) {
        HttpRequest request = http_get(std::string(base_url) + std::string(route));
        request.headers.push_back(*authorization);
        const Result<HttpResponse> response = http.send(request);
        // A request that got no usable answer says nothing about whether the route exists, so the
        // other route is not tried.
        if (!response) return std::unexpected(response.error());
        log::info("graphs_response", {{"endpoint", route}, {"status", response->status}});

        // Has to come before the range check below, which would turn a 404 into an error and make
        // the fallback unreachable.
        if (response->status == 404) continue;
        if (response->status == 401) {
            return std::unexpected(AppError::auth("Your session has expired. Please sign in again.", true));
        }
        if (response->status < 200 || response->status > 299) {
            const std::string body = to_valid_utf8(response->body);
            log::warn("graphs_unexpected_response",
                      {{"endpoint", route},
                       {"status", response->status},
                       {"body", first_characters(body, kLoggedBodyCharacters)}});
            return std::unexpected(AppError::graph("Couldn't load your graphs."));
        }
        std::optional<std::vector<Graph>> graphs = decode_graph_list(response->body);
        // An undecodable answer is a transfer that went wrong, as far as the user is concerned.
        if (!graphs) return std::unexpected(from_http_error(CURLE_WEIRD_SERVER_REPLY));
        log::info("graphs_parsed", {{"endpoint", route}, {"count", graphs->size()}});
        // An empty list is returned as it is; the default graph stands in only for missing routes,
        // not for a user without graphs.
        return *std::move(graphs);
    }
    log::warn("graphs_routes_not_found_using_default");
    return std::vector{fallback_default_graph()};
}

}  // namespace corvane::graph_service
