#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Tokens and whose they are.
struct SignedIn {
    IssuedTokens tokens;
    const Account* account = nullptr;
};

// The accounts and the tokens handed out for them. A sign-in starts a
// session; refreshing it issues a new pair in the same session, and signing
// out ends the session with every token it ever had. Refresh tokens stay good
// until then, because the client may refresh from two commands at once.
class AccountStore {
public:
    AccountStore(std::vector<Account> accounts, std::int64_t token_lifetime_seconds, Clock clock);

    std::optional<SignedIn> sign_in(std::string_view email, std::string_view password);
    std::optional<SignedIn> refresh(std::string_view refresh_token);
    // The account of a known access token that has not expired and whose
    // session is not signed out; null otherwise.
    const Account* account_of_access_token(std::string_view access_token) const;
    // Ends the session an access token belongs to, expired or not.
    void sign_out(std::string_view access_token);

private:
    struct Session {
        std::uint64_t id = 0;
        const Account* account = nullptr;
    };
    struct AccessGrant {
        Session session;
        std::int64_t expires_at = 0;
    };

    SignedIn issue_locked(Session session);

    // Never changes after construction, so pointers into it stay valid.
    const std::vector<Account> accounts_;
    const std::int64_t token_lifetime_seconds_;
    const Clock clock_;
    mutable std::mutex mutex_;
    std::uint64_t next_session_ = 1;
    std::unordered_map<std::string, AccessGrant> access_tokens_;
    std::unordered_map<std::string, Session> refresh_tokens_;
};

}  // namespace corvane::devserver
