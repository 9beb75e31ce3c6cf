#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane::devserver {

// Seconds since the Unix epoch; tests pass a clock they can move.
using Clock = std::function<std::int64_t()>;
std::int64_t system_clock_seconds();

struct Account {
    std::string user_id;
    std::string email;
    std::string password;
};

struct IssuedTokens {
    std::string access_token;
    std::string refresh_token;
    std::int64_t expires_in = 0;
};

// The one demo account and the tokens handed out for it. A sign-in starts a
// session; refreshing it issues a new pair in the same session, and signing
// out ends the session with every token it ever had. Refresh tokens stay good
// until then, because the client may refresh from two commands at once.
class AccountStore {
public:
    AccountStore(Account account, std::int64_t token_lifetime_seconds, Clock clock);

    const Account& account() const { return account_; }

    std::optional<IssuedTokens> sign_in(std::string_view email, std::string_view password);
    std::optional<IssuedTokens> refresh(std::string_view refresh_token);
    // Known, not expired and its session not signed out.
    bool accepts_access_token(std::string_view access_token) const;
    // Ends the session an access token belongs to, expired or not.
    void sign_out(std::string_view access_token);

private:
    struct AccessGrant {
        std::uint64_t session = 0;
        std::int64_t expires_at = 0;
    };

    IssuedTokens issue_locked(std::uint64_t session);

    const Account account_;
    const std::int64_t token_lifetime_seconds_;
    const Clock clock_;
    mutable std::mutex mutex_;
    std::uint64_t next_session_ = 1;
    std::unordered_map<std::string, AccessGrant> access_tokens_;
    std::unordered_map<std::string, std::uint64_t> refresh_tokens_;
};

}  // namespace corvane::devserver
