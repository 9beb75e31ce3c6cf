#include "commands/auth.h"

#include "commands/not_available.h"

namespace corvane::commands {

Result<UserInfo> login(AppContext&, std::string, std::string) {
    return std::unexpected(not_available_yet("login"));
}

Result<void> logout(AppContext&) { return std::unexpected(not_available_yet("logout")); }

Result<std::optional<UserInfo>> check_session(AppContext&) {
    return std::unexpected(not_available_yet("check_session"));
}

Result<std::optional<std::string>> saved_email(AppContext&) {
    return std::unexpected(not_available_yet("saved_email"));
}

}  // namespace corvane::commands
