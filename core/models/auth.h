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

// What the page learns about the signed-in user.
struct UserInfo {
    std::string email;
    std::string user_id;

    bool operator==(const UserInfo&) const = default;
};

void to_json(Json& json, const UserInfo& user);

}  // namespace corvane
