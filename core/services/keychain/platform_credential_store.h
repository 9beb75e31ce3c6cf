#pragma once

#include <memory>

#include "services/keychain/credential_store.h"

namespace corvane {

// The system's own secure store for this user: the Secret Service on Linux,
// the keychain through the `security` tool on macOS.
std::unique_ptr<CredentialStore> make_platform_credential_store();

}  // namespace corvane
