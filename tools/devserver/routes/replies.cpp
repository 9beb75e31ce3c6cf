/*
 * Shared steps of the route handlers: reading JSON bodies, fields and bearer tokens, writing JSON
 * answers, and gating a request by chaos fault and by token. Readers report bad input as an empty
 * optional and leave the status to the caller, while authorise writes its own 401.
 */
#include "routes/replies.h"

#include "log/log.h"

namespace corvane::devserver {

void reply_json(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(dump_json(body), "application/json");
}

void reply_detail(httplib::Response& response, int status, std::string_view detail) {
    reply_json(response, status, Json{{"detail", detail}});
}

std::optional<Json> json_object_body(const httplib::Request& request) {
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // falls into the same branch as an array or a number.
    Json body = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

std::optional<std::string> string_field(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> bearer_token(const httplib::Request& request) {
    constexpr std::string_view kPrefix = "Bearer ";
    const std::string header = request.get_header_value("Authorization");
    // The prefix is matched with its exact case and one space: "Bearer abc" gives "abc", while
    // "bearer abc" and a bare "Bearer " give nothing.
    if (!header.starts_with(kPrefix) || header.size() == kPrefix.size()) return std::nullopt;
    return header.substr(kPrefix.size());
}

httplib::Server::Handler behind_chaos(ServerContext& context, httplib::Server::Handler handler) {
    // The wrapper owns the handler but only refers to the context.
    return [&context, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        if (!context.chaos.answered_after_body(request, response)) handler(request, response);
    };
}

const Account* authorise(const httplib::Request& request, httplib::Response& response, ServerContext& context,
                         RouteFamily family) {
    const auto token = bearer_token(request);
    const Account* account = token ? context.accounts.account_of_access_token(*token) : nullptr;
    if (!account) {
        reply_detail(response, 401, "Not authenticated");
        return nullptr;
    }
    // Asked only after the token proved good, so a request with a bad token does not use up the
    // one-shot rejection.
    if (context.faults.take_token_rejection(family)) {
        log::info("token_rejected_once", {{"path", request.path}});
        reply_detail(response, 401, "Token rejected");
        return nullptr;
    }
    return account;
}

}  // namespace corvane::devserver
