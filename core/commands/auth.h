#pragma once

#include <optional>
#include <string>

#include "app/app_context.h"
#include "models/auth.h"

namespace corvane::commands {

Result<UserInfo> login(AppContext& context, std::string email, std::string password);
Result<void> logout(AppContext& context);
Result<std::optional<UserInfo>> check_session(AppContext& context);
Result<std::optional<std::string>> saved_email(AppContext& context);

}  // namespace corvane::commands
