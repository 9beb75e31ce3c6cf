/*
 * Builds the verified save and the paired login read on a backend's own `lookup` and `write`,
 * passing their errors on unchanged.
 */
#include "services/keychain/credential_store.h"

#include "log/log.h"

namespace corvane {

Result<void> CredentialStore::set_secret(std::string_view account, std::string_view value) const {
    if (auto written = write(account, value); !written) return written;

    // The write is not undone when a check below fails. `lookup` also answers absent for an entry
    // it may not read, so that fails the save too.
    const auto read_back = lookup(account);
    if (!read_back) return std::unexpected(read_back.error());
    if (!*read_back) return std::unexpected(AppError::internal("Apple Keychain did not save " + std::string(account) + "."));
    if (**read_back != value) {
        return std::unexpected(AppError::internal("Apple Keychain verification failed for " + std::string(account) + "."));
    }
    log::info("keychain_secret_saved", {{"account", account}});
    return {};
}

Result<std::optional<SavedLogin>> CredentialStore::get_saved_login() const {
    auto email = lookup(accounts::kUserEmail);
    if (!email) return std::unexpected(email.error());
    // Without an e-mail the password is never asked for, which spares a second trip to the store.
    if (!*email) return std::nullopt;
    auto password = lookup(accounts::kUserPassword);
    if (!password) return std::unexpected(password.error());
    if (!*password) return std::nullopt;
    return SavedLogin{**std::move(email), **std::move(password)};
}

}  // namespace corvane
