#pragma once

#include <optional>
#include <string_view>

#include "config/build_config.h"
#include "errors/app_error.h"
#include "models/auth.h"
#include "services/http/http_client.h"

namespace corvane::auth_service {

// The outside authentication service, asked only when the backend has no
// route for a request. The key is public but goes to that service alone.
struct AuthServiceEndpoint {
    std::string_view base_url;
    std::string_view anon_key;
};

inline constexpr AuthServiceEndpoint kBuiltInAuthService{config::kAuthBaseUrl, config::kAuthAnonKey};

// The backend is asked first; only its 404 sends the same request to the auth
// service. A request that cannot be completed fails at once, without fallback.
Result<Session> login(const HttpClient& http, std::string_view api_base_url, std::string_view email,
                      std::string_view password, const AuthServiceEndpoint& auth_service = kBuiltInAuthService);
Result<Session> refresh(const HttpClient& http, std::string_view api_base_url, std::string_view refresh_token,
                        const AuthServiceEndpoint& auth_service = kBuiltInAuthService);

// Tells both parties, as far as they listen, that the session ends. Never fails.
void logout(const HttpClient& http, std::string_view api_base_url, std::optional<std::string_view> access_token,
            const AuthServiceEndpoint& auth_service = kBuiltInAuthService);

Result<Session> login_with_auth_service(const HttpClient& http, std::string_view email, std::string_view password,
                                        const AuthServiceEndpoint& auth_service = kBuiltInAuthService);
Result<Session> refresh_with_auth_service(const HttpClient& http, std::string_view refresh_token,
                                          const AuthServiceEndpoint& auth_service = kBuiltInAuthService);

// Turns a token response of either party into a session, or its status into
// the user's error. `source_label` names the request in the log only.
Result<Session> parse_auth_response(const HttpResponse& response, std::string_view source_label);

}  // namespace corvane::auth_service
