#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "models/auth.h"

namespace corvane::commands {

// The session manager: the session lives in the state only, the refresh
// token and the saved login in the credential store.

Result<UserInfo> login(AppContext& context, std::string email, std::string password);
Result<void> logout(AppContext& context);
// Restores a sign-in from the store at start-up: the refresh token first,
// then the saved login. Null when neither works.
Result<std::optional<UserInfo>> check_session(AppContext& context);
Result<std::optional<std::string>> saved_email(AppContext& context);

// What every command that needs a session says when none is held.
inline AppError sign_in_again() { return AppError::auth("Please sign in again.", true); }

// Seconds before expiry at which a session is refreshed rather than used.
inline constexpr std::int64_t kExpiryMarginSeconds = 300;

// The session to send requests with: the one held, while more than the margin
// is left, else a refreshed one, which then replaces it in the state. A failed
// refresh changes nothing and is returned as it is.
Result<Session> get_valid_session(AppContext& context);
// The same, with the current time given (seconds since the Unix epoch).
Result<Session> get_valid_session_at(AppContext& context, std::int64_t now);

// After a refresh bought with the session `used`: `refreshed` replaces the
// held session only while that is still the one it was bought for. A sign-out,
// a new sign-in or another refresh while it was out wins, so a sign-out stays
// final. Returns the session now held while it is the same account's, or
// "Please sign in again." for none or another account's.
Result<Session> keep_refreshed_session(AppContext& context, const Session& used, const Session& refreshed);

}  // namespace corvane::commands
