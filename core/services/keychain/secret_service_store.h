#pragma once

#include "services/keychain/credential_store.h"

namespace corvane {

// The desktop's Secret Service (GNOME Keyring, KWallet) over D-Bus. Items carry
// the string attributes "service" (the application identifier) and "account",
// so `secret-tool lookup service io.corvane.desktop account refresh_token`
// finds them. A locked item is unlocked through the desktop's prompt; one that
// stays locked is absent. Only a service that cannot be reached is a failure.
class SecretServiceStore final : public CredentialStore {
protected:
    Result<std::optional<std::string>> lookup(std::string_view account) const override;
    Result<void> write(std::string_view account, std::string_view value) const override;
    bool remove(std::string_view account) const override;
};

}  // namespace corvane
