/*
 * Gives the page two user fields and none of the tokens.
 */
#include "models/auth.h"

namespace corvane {

void to_json(Json& json, const UserInfo& user) {
    json = Json::object();
    json["email"] = user.email;
    json["user_id"] = user.user_id;
}

}  // namespace corvane
