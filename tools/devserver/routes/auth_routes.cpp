// Sign-in, refresh and sign-out, twice: the backend's own routes and the
// outside auth service's, which the client asks when the backend's are absent.
#include "config/build_config.h"
#include "log/log.h"
#include "routes/replies.h"
#include "routes/server_context.h"

namespace corvane::devserver {
namespace {

using httplib::Request;
using httplib::Response;

// Both backend and auth service routes, and both password sign-in and refresh, answer with this
// one body. The account pointer is dereferenced unchecked, so a SignedIn must carry a non-null
// account by the time it gets here.
Json token_response(const SignedIn& signed_in) {
    const IssuedTokens& tokens = signed_in.tokens;
    const Account& account = *signed_in.account;
    return Json{{"access_token", tokens.access_token},
                {"token_type", "bearer"},
                {"expires_in", tokens.expires_in},
                {"refresh_token", tokens.refresh_token},
                {"user", {{"id", account.user_id}, {"email", account.email}}}};
}

// Gives nothing both for a missing or non-string field and for credentials the store turns down,
// so callers cannot tell the two apart and answer them alike.
std::optional<SignedIn> sign_in_from_body(const Json& body, AccountStore& accounts) {
    const auto email = string_field(body, "email");
    const auto password = string_field(body, "password");
    if (!email || !password) return std::nullopt;
    return accounts.sign_in(*email, *password);
}

// Same contract as sign_in_from_body, so either result can feed the same error branch and
// token_response.
std::optional<SignedIn> refresh_from_body(const Json& body, AccountStore& accounts) {
    const auto refresh_token = string_field(body, "refresh_token");
    if (!refresh_token) return std::nullopt;
    return accounts.refresh(*refresh_token);
}

// Answers 204 whether or not the request carried a bearer token, so a client signing out without
// one still sees success.
void sign_out_bearer(const httplib::Request& request, httplib::Response& response, AccountStore& accounts) {
    if (const auto token = bearer_token(request)) accounts.sign_out(*token);
    response.status = 204;
}

// The auth routes in this file register through here, which puts each of them behind the chaos
// check before its own handler runs.
void post_route(httplib::Server& server, ServerContext& context, const char* path, httplib::Server::Handler handler) {
    server.Post(path, behind_chaos(context, std::move(handler)));
}

// The context is captured by reference and must outlive the server. A body that is not a JSON
// object gets 400, while an object lacking a field gets 401: {"email": "a"} alone ends as "Invalid
// email or password".
void add_backend_auth_routes(httplib::Server& server, ServerContext& context) {
    post_route(server, context, "/api/v1/auth/login", [&context](const Request& request, Response& response) {
        const auto body = json_object_body(request);
        if (!body) return reply_detail(response, 400, "Expected a JSON object with email and password");
        const auto signed_in = sign_in_from_body(*body, context.accounts);
        if (!signed_in) return reply_detail(response, 401, "Invalid email or password");
        reply_json(response, 200, token_response(*signed_in));
    });
    post_route(server, context, "/api/v1/auth/refresh", [&context](const Request& request, Response& response) {
        const auto body = json_object_body(request);
        if (!body) return reply_detail(response, 400, "Expected a JSON object with refresh_token");
        const auto signed_in = refresh_from_body(*body, context.accounts);
        if (!signed_in) return reply_detail(response, 401, "Invalid refresh token");
        reply_json(response, 200, token_response(*signed_in));
    });
    post_route(server, context, "/api/v1/auth/logout", [&context](const Request& request, Response& response) {
        sign_out_bearer(request, response, context.accounts);
    });
}

// The auth service answers in its own error shapes and wants its public key
// on every request.
bool has_anon_key(const httplib::Request& request, httplib::Response& response) {
    // On a mismatch the 401 is already written here, so a caller only has to return.
    if (request.get_header_value("apikey") == config::kAuthAnonKey) return true;
    reply_json(response, 401, Json{{"message", "Invalid API key"}});
    return false;
}

void add_auth_service_routes(httplib::Server& server, ServerContext& context) {
    post_route(server, context, "/auth/v1/token", [&context](const Request& request, Response& response) {
        if (!has_anon_key(request, response)) return;
        // The grant type is a request parameter, not a field of the JSON body. A request without
        // it reads as an empty string and falls into the unsupported_grant_type answer.
        const std::string grant_type = request.get_param_value("grant_type");
        if (grant_type != "password" && grant_type != "refresh_token") {
            return reply_json(response, 400, Json{{"error", "unsupported_grant_type"}});
        }
        const auto body = json_object_body(request);
        if (!body) return reply_json(response, 400, Json{{"error", "invalid_request"}});
        // Only two grant types get past the check above, so anything other than "password" is a
        // refresh here.
        const auto signed_in = grant_type == "password" ? sign_in_from_body(*body, context.accounts)
                                                        : refresh_from_body(*body, context.accounts);
        // A failed sign-in or refresh is 400 with invalid_grant here, where the backend routes
        // answer 401 with a detail text.
        if (!signed_in) {
            return reply_json(response, 400,
                              Json{{"error", "invalid_grant"}, {"error_description", "Invalid login credentials"}});
        }
        reply_json(response, 200, token_response(*signed_in));
    });
    post_route(server, context, "/auth/v1/logout", [&context](const Request& request, Response& response) {
        if (!has_anon_key(request, response)) return;
        sign_out_bearer(request, response, context.accounts);
    });
}

}  // namespace

void add_auth_routes(httplib::Server& server, ServerContext& context) {
    // With the switch off the backend paths are never registered, so they get the library's 404
    // for an unknown path. The auth service routes are there either way.
    if (context.options.backend_auth_routes) add_backend_auth_routes(server, context);
    add_auth_service_routes(server, context);
}

}  // namespace corvane::devserver
