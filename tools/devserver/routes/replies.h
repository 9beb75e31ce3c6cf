#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "routes/server_context.h"

namespace corvane::devserver {

void reply_json(httplib::Response& response, int status, const Json& body);
// The error body the backend routes use: {"detail": "..."}.
void reply_detail(httplib::Response& response, int status, std::string_view detail);

// The body as a JSON object, or nothing when it is not one.
std::optional<Json> json_object_body(const httplib::Request& request);
// The string under `key`, or nothing when absent or not a string.
std::optional<std::string> string_field(const Json& object, const char* key);

// The token of an "Authorization: Bearer TOKEN" header.
std::optional<std::string> bearer_token(const httplib::Request& request);

// `handler`, run only when the request's --chaos fault did not answer it
// once its body was in.
httplib::Server::Handler behind_chaos(ServerContext& context, httplib::Server::Handler handler);

// Lets a request on an authenticated route through, giving its account, or
// answers 401 for it and gives null: no token, an unknown or expired one, or
// the one-shot rejection switch.
const Account* authorise(const httplib::Request& request, httplib::Response& response, ServerContext& context,
               RouteFamily family);

}  // namespace corvane::devserver
