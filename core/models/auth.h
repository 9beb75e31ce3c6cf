#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"

namespace corvane {

// The signed-in session. Held in memory only; never written anywhere whole.
struct Session {
    std::string access_token;
    std::string refresh_token;
    std::string email;
    std::string user_id;
    std::int64_t expires_at = 0;  // seconds since the Unix epoch

    bool operator==(const Session&) const = default;
};

// The user record of a token response.
struct AuthUser {
    std::string id;
    std::string email;

    bool operator==(const AuthUser&) const = default;
};

// The body of a successful token response, from the backend or the auth service.
struct AuthResponse {
    std::string access_token;
    std::string refresh_token;
    std::int64_t expires_in = 0;  // seconds; may be zero or negative
    AuthUser user;

    bool operator==(const AuthResponse&) const = default;
};

// What the page learns about the signed-in user.
struct UserInfo {
    std::string email;
    std::string user_id;

    bool operator==(const UserInfo&) const = default;
};

void to_json(Json& json, const UserInfo& user);

}  // namespace corvane
