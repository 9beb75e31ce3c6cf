/*
 * Keeps the development server's sign-ins in memory. Signing in checks the given accounts and
 * opens a session; issue_locked() then records a new access and refresh token for it. Both token
 * maps carry the session's id, which lets sign_out() end the whole session from one access token.
 * The mutex guards the maps and the session counter.
 */
#include "account_store.h"

#include <algorithm>
#include <chrono>
#include <cctype>

#include "random_text.h"

namespace corvane::devserver {
namespace {

bool same_email(std::string_view left, std::string_view right) {
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    return std::ranges::equal(left, right, [](unsigned char a, unsigned char b) {
        return std::tolower(a) == std::tolower(b);
    });
}

}  // namespace

std::int64_t system_clock_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

AccountStore::AccountStore(std::vector<Account> accounts, std::int64_t token_lifetime_seconds, Clock clock)
    : accounts_(std::move(accounts)), token_lifetime_seconds_(token_lifetime_seconds), clock_(std::move(clock)) {}

std::optional<SignedIn> AccountStore::sign_in(std::string_view email, std::string_view password) {
    const auto account = std::ranges::find_if(
        accounts_, [email](const Account& candidate) { return same_email(email, candidate.email); });
    if (account == accounts_.end() || password != account->password) return std::nullopt;
    std::lock_guard lock(mutex_);
    // Sessions point into accounts_, so that vector must not change while the store is in use.
    return issue_locked(Session{next_session_++, &*account});
}

std::optional<SignedIn> AccountStore::refresh(std::string_view refresh_token) {
    std::lock_guard lock(mutex_);
    const auto found = refresh_tokens_.find(std::string(refresh_token));
    if (found == refresh_tokens_.end()) return std::nullopt;
    // The new pair joins the same session, so a later sign-out removes it too.
    return issue_locked(found->second);
}

const Account* AccountStore::account_of_access_token(std::string_view access_token) const {
    std::lock_guard lock(mutex_);
    const auto found = access_tokens_.find(std::string(access_token));
    // The end is exclusive: issued at 1000 for 3600 seconds, a token works at 4599 and not at
    // 4600.
    if (found == access_tokens_.end() || clock_() >= found->second.expires_at) return nullptr;
    return found->second.session.account;
}

void AccountStore::sign_out(std::string_view access_token) {
    std::lock_guard lock(mutex_);
    const auto found = access_tokens_.find(std::string(access_token));
    if (found == access_tokens_.end()) return;
    // Copied first, since erasing the entry invalidates `found`.
    const std::uint64_t session = found->second.session.id;
    std::erase_if(access_tokens_, [session](const auto& entry) { return entry.second.session.id == session; });
    std::erase_if(refresh_tokens_, [session](const auto& entry) { return entry.second.id == session; });
}

// The caller must already hold mutex_.
SignedIn AccountStore::issue_locked(Session session) {
    IssuedTokens tokens{"dev-access-" + random_hex(24), "dev-refresh-" + random_hex(24), token_lifetime_seconds_};
    access_tokens_.emplace(tokens.access_token, AccessGrant{session, clock_() + token_lifetime_seconds_});
    refresh_tokens_.emplace(tokens.refresh_token, session);
    return SignedIn{std::move(tokens), session.account};
}

}  // namespace corvane::devserver
