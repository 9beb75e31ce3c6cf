#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace corvane {

// The three entries that let a sign-in survive a restart.
namespace accounts {
inline constexpr std::string_view kRefreshToken = "refresh_token";
inline constexpr std::string_view kUserEmail = "user_email";
inline constexpr std::string_view kUserPassword = "user_password";
}  // namespace accounts

struct SavedLogin {
    std::string email;
    std::string password;

    bool operator==(const SavedLogin&) const = default;
};

// The user's secure credential store. Every entry belongs to the service
// named by the application identifier and is addressed by its account name;
// its secret is the value's plain UTF-8 text. Values never reach a log line
// or a message; only account names do.
//
// Backends are stateless and may be called from several threads at once.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Absent both when there is no such entry and when the store answers with
    // any failure of its own; an error only when the store cannot be reached.
    Result<std::optional<std::string>> get_secret(std::string_view account) const { return lookup(account); }

    // Creates or replaces the entry, then reads it back: a store that claims
    // success without keeping the exact value must not pass for one that did.
    Result<void> set_secret(std::string_view account, std::string_view value) const;

    // Never fails, but says whether the entry is known to be gone (true also
    // when there was none): false when the store kept it (a locked keyring
    // whose unlock was declined) or could not be reached.
    bool delete_secret(std::string_view account) const { return remove(account); }

    // The e-mail and password, only when both are stored.
    Result<std::optional<SavedLogin>> get_saved_login() const;

protected:
    virtual Result<std::optional<std::string>> lookup(std::string_view account) const = 0;
    virtual Result<void> write(std::string_view account, std::string_view value) const = 0;
    virtual bool remove(std::string_view account) const = 0;
};

}  // namespace corvane
