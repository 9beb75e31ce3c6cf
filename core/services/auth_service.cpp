/*
 * Signs a user in, renews a session and signs out over HTTP, asking the backend first and the auth
 * service only when the backend answers 404. For login and refresh, both routes build the same
 * JSON body and end in parse_auth_response, which turns the answer into a Session or an error. A
 * failed send is returned as it is and does not lead to the fallback. No state is kept between
 * calls.
 */
#include "services/auth_service.h"

#include <cstdint>
#include <limits>
#include <string>

#include "json/json.h"
#include "log/log.h"
#include "services/auth_response.h"
#include "services/http/header_line.h"
#include "text/utf8.h"
#include "time/unix_time.h"

namespace corvane::auth_service {
namespace {

constexpr std::size_t kLoggedBodyCharacters = 300;

// Adds no slash of its own: the routes here start with one, so a base that ends in one would give
// two.
std::string join(std::string_view base, std::string_view route) { return std::string(base) + std::string(route); }

// The body is built as JSON rather than by joining strings, so a quote or backslash in the
// password is escaped.
HttpRequest password_grant(std::string url, std::string_view email, std::string_view password) {
    Json body = Json::object();
    body["email"] = email;
    body["password"] = password;
    return json_post(std::move(url), dump_json(body));
}

HttpRequest refresh_grant(std::string url, std::string_view refresh_token) {
    Json body = Json::object();
    body["refresh_token"] = refresh_token;
    return json_post(std::move(url), dump_json(body));
}

// Takes the request by value and hands it back, so that it can wrap a builder call. Requests to
// the backend do not pass through here and carry no apikey header.
HttpRequest to_auth_service(HttpRequest request, const AuthServiceEndpoint& auth_service) {
    request.headers.push_back("apikey: " + std::string(auth_service.anon_key));
    return request;
}

// A lifetime near the top of the 64-bit range would overflow the sum; such a
// session simply never expires.
std::int64_t expiry_after(std::int64_t now, std::int64_t expires_in) {
    // Compared by subtraction, since the sum itself could overflow. With now at 1,700,000,000 and
    // a lifetime of 3,600 the result is 1,700,003,600; a negative lifetime gives a time already
    // past.
    if (expires_in > std::numeric_limits<std::int64_t>::max() - now) return std::numeric_limits<std::int64_t>::max();
    return now + expires_in;
}

// The response gives a lifetime, not a date, so it is counted from this machine's clock at the
// moment the answer is decoded.
Session session_from(const AuthResponse& response) {
    return Session{response.access_token, response.refresh_token, response.user.email, response.user.id,
                   expiry_after(unix_seconds_now(), response.expires_in)};
}

}  // namespace

Result<Session> login(const HttpClient& http, std::string_view api_base_url, std::string_view email,
                      std::string_view password, const AuthServiceEndpoint& auth_service) {
    auto response = http.send(password_grant(join(api_base_url, "/api/v1/auth/login"), email, password));
    if (!response) return std::unexpected(response.error());
    // Only 404 moves on to the auth service. A 401 or 503 from the backend is final, so a refused
    // password is not tried in a second place.
    if (response->status == 404) return login_with_auth_service(http, email, password, auth_service);
    return parse_auth_response(*response, "backend_login");
}

Result<Session> refresh(const HttpClient& http, std::string_view api_base_url, std::string_view refresh_token,
                        const AuthServiceEndpoint& auth_service) {
    auto response = http.send(refresh_grant(join(api_base_url, "/api/v1/auth/refresh"), refresh_token));
    if (!response) return std::unexpected(response.error());
    if (response->status == 404) return refresh_with_auth_service(http, refresh_token, auth_service);
    return parse_auth_response(*response, "backend_refresh");
}

Result<Session> login_with_auth_service(const HttpClient& http, std::string_view email, std::string_view password,
                                        const AuthServiceEndpoint& auth_service) {
    auto response = http.send(to_auth_service(
        password_grant(join(auth_service.base_url, "/auth/v1/token?grant_type=password"), email, password),
        auth_service));
    if (!response) return std::unexpected(response.error());
    return parse_auth_response(*response, "supabase_login");
}

Result<Session> refresh_with_auth_service(const HttpClient& http, std::string_view refresh_token,
                                          const AuthServiceEndpoint& auth_service) {
    auto response = http.send(to_auth_service(
        refresh_grant(join(auth_service.base_url, "/auth/v1/token?grant_type=refresh_token"), refresh_token),
        auth_service));
    if (!response) return std::unexpected(response.error());
    return parse_auth_response(*response, "supabase_refresh");
}

// Returns nothing and drops failures, so a caller cannot tell whether the session was ended on the
// server.
void logout(const HttpClient& http, std::string_view api_base_url, std::optional<std::string_view> access_token,
            const AuthServiceEndpoint& auth_service) {
    const std::optional<std::string> authorization =
        access_token ? bearer_header(*access_token) : std::optional<std::string>();
    // A token that cannot go into a header cannot sign anything out.
    if (access_token && !authorization) return;

    // Without a token the backend is still asked, just with no authorization header.
    HttpRequest backend_request = empty_post(join(api_base_url, "/api/v1/auth/logout"));
    if (authorization) backend_request.headers.push_back(*authorization);
    const auto response = http.send(backend_request);
    // The auth service is asked only after a 404 and only with a token to present; a failed send
    // or any other status ends the logout here.
    if (!response || response->status != 404 || !authorization) return;

    HttpRequest service_request = to_auth_service(empty_post(join(auth_service.base_url, "/auth/v1/logout")), auth_service);
    service_request.headers.push_back(*authorization);
    (void)http.send(service_request);
}

// source_label goes into the logs only and has no effect on the result.
Result<Session> parse_auth_response(const HttpResponse& response, std::string_view source_label) {
    log::info("auth_response", {{"source", source_label}, {"status", response.status}});

    if (response.status >= 200 && response.status <= 299) {
        const std::optional<AuthResponse> decoded = decode_auth_response(response.body);
        if (!decoded) return std::unexpected(AppError::network("Upload interrupted. Check your connection and try again."));
        return session_from(*decoded);
    }

    // Success has returned by now, so the tokens of a 2xx answer are not logged. The body may hold
    // any bytes, so it is made valid UTF-8 before it is cut to length.
    const std::string body = to_valid_utf8(response.body);
    const log::Fields fields = {
        {"source", source_label}, {"status", response.status}, {"body", first_characters(body, kLoggedBodyCharacters)}};
    if (response.status == 400 || response.status == 401) {
        log::warn("auth_rejected", fields);
        return std::unexpected(AppError::auth("Incorrect email or password.", true));
    }
    // These gateway and availability codes become a network error, not an auth error. Other
    // statuses, such as 429 or 500, fall through to the general sign-in failure below.
    if (response.status == 502 || response.status == 503 || response.status == 504) {
        log::warn("auth_service_unavailable", fields);
        return std::unexpected(AppError::network("Corvane is temporarily unavailable. Try again in a few minutes."));
    }
    log::warn("auth_unexpected_response", fields);
    return std::unexpected(AppError::auth("Unable to sign in. Try again.", true));
}

}  // namespace corvane::auth_service
